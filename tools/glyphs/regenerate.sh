#!/bin/sh
# Rebuilds the drawing tool and redraws every picture in assets/.
# Usage: tools/glyphs/regenerate.sh [contact-sheet.png]
# The optional argument also writes a contact sheet of all pictures.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${HOROMI_GLYPH_BUILD:-"$root/build-glyphs"}
cmake -S "$root/tools/glyphs" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel 2 >/dev/null
if [ $# -ge 1 ]; then
    QT_QPA_PLATFORM=offscreen "$build/draw_assets" "$root/assets" --contact-sheet "$1"
else
    QT_QPA_PLATFORM=offscreen "$build/draw_assets" "$root/assets"
fi
