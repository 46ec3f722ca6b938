#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Only what is missing is installed; needs root (or sudo) for that.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    # compiler cache: a rebuild of unchanged sources is read back, not compiled
    ccache
    # a linker several times faster than the default one (used when present)
    mold
    # core libraries and tests
    libjpeg62-turbo-dev zlib1g-dev libpng-dev libgtest-dev libbenchmark-dev
    # the window and printing
    qt6-base-dev qt6-qpa-plugins libqt6printsupport6 libgl-dev libcups2-dev
    # Qt's own dialogs (printer settings, file chooser) in the user's language
    qt6-translations-l10n
    # fonts that show the window's Japanese captions
    fonts-dejavu-core fonts-ipafont-gothic
    # libFuzzer for the sheet-count fuzzing, the thread-safety analysis and
    # the format check (both held to version 14)
    clang clang-14 libclang-rt-14-dev clang-format-14
    # the thread-safety check reads the build's compile_commands.json
    python3
    # the private print server of the tests, and reading what it printed
    cups cups-client cups-bsd poppler-utils
    # checking the PDF documents the program writes
    qpdf
    # the browser edition's core compiled to WebAssembly (scripts/build-web.sh;
    # dpkg-dev below unpacks the source packages of its zlib and libjpeg)
    emscripten
    # screenshots of the real window
    xvfb xauth x11-utils
    # the Debian package: dependencies from the binary, build flags, and the
    # checks of the package, its desktop entry and its AppStream metadata
    dpkg-dev lintian desktop-file-utils appstream
    # the browser edition's tests and benchmark: Debian's Chromium driven
    # through WebDriver, Firefox ESR through the WebDriver BiDi it serves
    # itself (over python3-websocket), print-outs read back with PyMuPDF
    chromium chromium-driver python3-selenium python3-fitz firefox-esr python3-websocket
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
