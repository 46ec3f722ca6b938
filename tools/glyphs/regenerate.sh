#!/bin/sh
# Rebuilds the drawing tool and redraws every picture in assets/.
# Usage: tools/glyphs/regenerate.sh [contact-sheet.png]
# The optional argument also writes a contact sheet of all pictures.
# The PNGs are then recompressed without loss by optipng (apt-get install
# optipng), still 8-bit RGBA: the same pixels in a quarter to a third fewer
# bytes, which the program, the package and the browser edition's site carry
# as they are.
set -eu
if ! command -v optipng >/dev/null; then
    echo "regenerate: optipng is missing (apt-get install optipng)" >&2
    exit 1
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${HOROMI_GLYPH_BUILD:-"$root/build-glyphs"}
cmake -S "$root/tools/glyphs" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel 2 >/dev/null
if [ $# -ge 1 ]; then
    QT_QPA_PLATFORM=offscreen "$build/draw_assets" "$root/assets" --contact-sheet "$1"
else
    QT_QPA_PLATFORM=offscreen "$build/draw_assets" "$root/assets"
fi
for png in "$root"/assets/*.png "$root"/packaging/icons/*.png; do
    optipng -quiet -o2 -nc -nb "$png"
done
