#!/usr/bin/env bash
# Builds the browser edition into build/web/: the core as a WebAssembly module
# (horomi-core.mjs + horomi-core.wasm) with Debian's emscripten, then the site
# around it (web/tools/make-site.mjs).
#
# zlib, libjpeg, the QR encoder and the QR reader (zxing-cpp) for WebAssembly are built from Debian's
# own source packages, fetched by apt-get through a sources list of this build's own
# (the machine's apt configuration is only read, never changed). The fetched
# sources and the built libraries stay under build/web-deps/, so a rebuild
# neither fetches nor compiles them again.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=$root/build/web-deps
out=$root/build/web
tree=$root/build/web-build
jobs=${HOROMI_JOBS:-2}

# emscripten's tools run on the machine's node: they need Debian's node
# modules, and Node's own fetch breaks emscripten's loader of the module.
export NODE_PATH=/usr/share/nodejs
node_run=(node --no-experimental-fetch)

for tool in emcc emcmake emmake cmake node npm apt-get; do
    if ! command -v "$tool" >/dev/null; then
        echo "build-web: $tool is missing; run scripts/install-deps.sh" >&2
        exit 1
    fi
done

# The source packages, each fetched once: a package added later is fetched
# on the next build.
source_packages=(zlib libjpeg-turbo qr-code-generator zxing-cpp)

fetch_sources() {
    local apt=$deps/apt package missing=()
    for package in "${source_packages[@]}"; do
        if ! ls "$deps/sources/${package}"_*.dsc >/dev/null 2>&1; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return
    fi
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/archives/partial" "$deps/sources"
    # The machine's own Debian sources, as source entries, in a folder of
    # ours; other vendors' repositories are left out.
    local found=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -qE '^URIs:.*debian' "$f" || continue
        sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
        found=1
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list \
            >"$apt/sources.list.d/machine.list"
        if [ -s "$apt/sources.list.d/machine.list" ]; then found=1; fi
    fi
    if [ $found -eq 0 ]; then
        echo "build-web: no Debian sources found under /etc/apt to fetch ${missing[*]} from" >&2
        exit 1
    fi
    local options=(
        -o "Dir::Etc::sourcelist=/dev/null"
        -o "Dir::Etc::sourceparts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists"
        -o "Dir::Cache::archives=$apt/archives"
        -o "Debug::NoLocking=1"
    )
    echo "build-web: fetching the source packages of ${missing[*]}"
    apt-get -q "${options[@]}" update
    # The newest version first; a mirror that lacks it (a security update
    # not mirrored) gives the release's own.
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    for package in "${missing[@]}"; do
        (cd "$deps/sources" && apt-get -q "${options[@]}" source --download-only "$package") ||
            (echo "build-web: taking $package of $codename itself instead" &&
                cd "$deps/sources" &&
                apt-get -q "${options[@]}" source --download-only "$package/$codename")
    done
}

# Unpacks a source package (its .dsc) into build/web-deps/src/<name>.
unpack() {
    local name=$1
    local dsc
    dsc=$(ls "$deps/sources/${name}"_*.dsc | head -n 1)
    if [ ! -d "$deps/src/$name" ]; then
        mkdir -p "$deps/src"
        rm -rf "$deps/src/$name.tmp"
        dpkg-source --no-check -x "$dsc" "$deps/src/$name.tmp" >/dev/null
        mv "$deps/src/$name.tmp" "$deps/src/$name"
    fi
}

build_zlib() {
    if [ -f "$deps/zlib/lib/libz.a" ]; then
        return
    fi
    unpack zlib
    echo "build-web: building zlib for WebAssembly"
    (
        cd "$deps/src/zlib"
        emconfigure ./configure --static --prefix="$deps/zlib" >/dev/null
        emmake make -j"$jobs" libz.a >/dev/null
        mkdir -p "$deps/zlib/lib" "$deps/zlib/include"
        cp libz.a "$deps/zlib/lib/"
        cp zlib.h zconf.h "$deps/zlib/include/"
    )
}

# Huffman coding only: the pictures it decodes are the program's own, none
# of them arithmetic-coded, so its arithmetic decoder (and encoder) would be
# code that never runs. The folder names the build's options: a build tree
# made with other ones is not taken.
build_jpeg() {
    local lib=$deps/jpeg-huffman
    if [ -f "$lib/lib/libjpeg.a" ]; then
        return
    fi
    unpack libjpeg-turbo
    echo "build-web: building libjpeg-turbo for WebAssembly"
    local b=$deps/src/libjpeg-turbo-build
    rm -rf "$b"
    # CMake's type-size check misreads size_t under emscripten; wasm32 has
    # 4-byte size_t and long.
    emcmake cmake -S "$deps/src/libjpeg-turbo" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 -DSIZE_T=4 -DUNSIGNED_LONG=4 \
        -DWITH_ARITH_DEC=0 -DWITH_ARITH_ENC=0 >/dev/null
    cmake --build "$b" -j "$jobs" --target jpeg-static >/dev/null
    mkdir -p "$lib/lib" "$lib/include"
    cp "$b/libjpeg.a" "$lib/lib/"
    cp "$deps/src/libjpeg-turbo/jpeglib.h" "$deps/src/libjpeg-turbo/jmorecfg.h" \
        "$deps/src/libjpeg-turbo/jerror.h" "$b/jconfig.h" "$lib/include/"
}

# The QR encoder: its C library's one source, compiled as the package
# compiles it.
build_qrcodegen() {
    if [ -f "$deps/qrcodegen-c/lib/libqrcodegen.a" ]; then
        return
    fi
    unpack qr-code-generator
    echo "build-web: building the QR encoder for WebAssembly"
    local src=$deps/src/qr-code-generator/c
    mkdir -p "$deps/qrcodegen-c/lib" "$deps/qrcodegen-c/include/qrcodegen" "$deps/qrcodegen-c/obj"
    emcc -std=c99 -O2 -DNDEBUG -c "$src/qrcodegen.c" -o "$deps/qrcodegen-c/obj/qrcodegen.o"
    emar rcs "$deps/qrcodegen-c/lib/libqrcodegen.a" "$deps/qrcodegen-c/obj/qrcodegen.o"
    cp "$src/qrcodegen.h" "$deps/qrcodegen-c/include/qrcodegen/"
}

# The QR code reader of the class's results view (web/class): zxing-cpp's
# core with its readers only, as a static library. The reader includes its
# QR reader's own header, which the library does not install, from the
# unpacked source.
build_zxing() {
    if [ -f "$deps/zxing/lib/libZXing.a" ]; then
        return
    fi
    unpack zxing-cpp
    echo "build-web: building the QR code reader (zxing-cpp) for WebAssembly"
    local b=$deps/src/zxing-cpp-build
    rm -rf "$b"
    emcmake cmake -S "$deps/src/zxing-cpp" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/zxing" -DCMAKE_CXX_FLAGS=-fexceptions \
        -DBUILD_WRITERS=OFF -DBUILD_READERS=ON -DBUILD_EXAMPLES=OFF -DBUILD_BLACKBOX_TESTS=OFF \
        -DBUILD_UNIT_TESTS=OFF -DBUILD_PYTHON_MODULE=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
    cmake --build "$b" -j "$jobs" >/dev/null
    cmake --install "$b" >/dev/null
}

fetch_sources
build_zlib
build_jpeg
build_qrcodegen
build_zxing

# The module, in a build tree of its own.
emcmake cmake -S "$root/web" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHOROMI_WERROR="${HOROMI_WERROR:-ON}" \
    -DZLIB_LIBRARY="$deps/zlib/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/zlib/include" \
    -DJPEG_LIBRARY="$deps/jpeg-huffman/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$deps/jpeg-huffman/include" \
    -DQRCODEGEN_C_LIBRARY="$deps/qrcodegen-c/lib/libqrcodegen.a" \
    -DQRCODEGEN_C_INCLUDE_DIR="$deps/qrcodegen-c/include" \
    -DZXING_LIBRARY="$deps/zxing/lib/libZXing.a" -DZXING_INCLUDE_DIR="$deps/src/zxing-cpp/core/src" >/dev/null
cmake --build "$tree" -j "$jobs" --target horomi-core horomi-class
mkdir -p "$out"
cp "$tree/core/horomi-core.mjs" "$tree/core/horomi-core.wasm" "$tree/class/horomi-class.mjs" \
    "$tree/class/horomi-class.wasm" "$out/"
"${node_run[@]}" "$root/web/core/smoke.mjs" "$out"

# The site serves a library from npm beside the page's modules.
"$root/scripts/install-web-tools.sh"
"${node_run[@]}" "$root/web/tools/make-site.mjs" "$out"
echo "build-web: $out"
