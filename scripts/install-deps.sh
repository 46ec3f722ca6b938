#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the repository needs:
#   scripts/install-deps.sh window    build the program and open its window (scripts/run.sh)
#   scripts/install-deps.sh package   build the Debian package (scripts/package.sh)
#   scripts/install-deps.sh web       build the browser edition (scripts/build-web.sh)
#   scripts/install-deps.sh train     train the recogniser (tools/recognizer/train.sh)
#   scripts/install-deps.sh [all]     everything: every test, check and benchmark (scripts/test.sh)
# Only what is missing is installed; needs root (or sudo) for that.
set -euo pipefail

window=(
    # build
    build-essential cmake ninja-build pkg-config
    # compiler cache: a rebuild of unchanged sources is read back, not compiled
    ccache
    # the pictures' decoder and the PDF writer's compression
    libjpeg62-turbo-dev zlib1g-dev
    # the QR codes of a pupil's result (the C library's static archive)
    libqrcodegen-dev
    # the window and printing
    qt6-base-dev qt6-qpa-plugins libqt6printsupport6 libgl-dev libcups2-dev
    # Qt's own dialogs (printer settings, file chooser) in the user's language
    qt6-translations-l10n
    # fonts that show the window's Japanese captions
    fonts-dejavu-core fonts-ipafont-gothic
)

package=(
    "${window[@]}"
    # the package's dependencies read from the binary, Debian's build flags
    dpkg-dev
)

web=(
    build-essential cmake ninja-build python3
    # the core compiled to WebAssembly; dpkg-dev unpacks the source packages
    # of its zlib and libjpeg
    emscripten dpkg-dev
)

all=(
    "${package[@]}" "${web[@]}"
    # a linker several times faster than the default one (preset "fast")
    mold
    # the tests and benchmarks of the core
    libpng-dev libgtest-dev libbenchmark-dev
    # the sanitizer build (Clang, which also checks the thread rules),
    # libFuzzer for the sheet-count fuzzing, and the format check (held to
    # version 14)
    clang clang-14 libclang-rt-14-dev clang-format-14
    # the private print server of the tests, and reading what it printed
    cups cups-client cups-bsd poppler-utils
    # checking the PDF documents the program writes
    qpdf
    # screenshots of the real window
    xvfb xauth x11-utils
    # the checks of the Debian package, its desktop entry and its AppStream
    # metadata
    lintian desktop-file-utils appstream
    # the browser edition's tests and benchmark: Debian's Chromium driven
    # through WebDriver, Firefox ESR through the WebDriver BiDi it serves
    # itself (over python3-websocket), print-outs read back with PyMuPDF
    chromium chromium-driver python3-selenium python3-fitz firefox-esr python3-websocket
    # WebKitGTK driven through its WebDriver and from Python (GObject
    # introspection), under Xvfb
    webkit2gtk-driver gir1.2-webkit2-4.1 gir1.2-gtk-3.0 python3-gi python3-gi-cairo
    # the X server's test extension, through which the WebKit check draws ink
    libxtst6
    # the unit tests of the page's own code (node --test)
    nodejs
    # an independent reader of the QR codes we make, and the pictures it
    # is shown; a maker of QR codes of any text, for the codes that are not
    # ours
    python3-pyzbar zbar-tools python3-pil qrencode
)

# Training the recogniser (tools/recognizer/train.sh): the networks' trainer,
# and the faces whose digits it learns (tools/recognizer/font_digits.py)
train=(
    build-essential cmake zlib1g-dev
    python3-torch python3-numpy python3-pil
    fonts-klee fonts-seto fonts-aoyagi-soseki fonts-kouzan-mouhitsu fonts-comic-neue
    fonts-sil-andika fonts-humor-sans fonts-breip fonts-tomsontalks fonts-dustin
    fonts-urw-base35 fonts-motoya-l-maruberi
)

group=${1:-all}
case $group in
    window) packages=("${window[@]}") ;;
    package) packages=("${package[@]}") ;;
    web) packages=("${web[@]}") ;;
    train) packages=("${train[@]}") ;;
    all) packages=("${all[@]}") ;;
    *)
        echo "usage: $0 [window|package|web|train|all]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# The page's type check and the site's library come from npm. Debian's nodejs
# comes without it (package npm); a Node.js from elsewhere usually brings its
# own, which Debian's npm would clash with, so npm is asked for only when
# missing.
if [ "$group" != window ] && [ "$group" != package ] && ! command -v npm >/dev/null; then
    missing+=(npm)
fi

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
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
