#!/usr/bin/env bash
# Builds the Debian package of the program: build/package/horomi_<version>_<arch>.deb.
# Installs what is missing first. The build is the one a packager runs: no
# preset, Debian's own compiler and linker flags (dpkg-buildflags:
# hardening, optimisation), a Release build; the package's dependencies come
# from the binary (dpkg-shlibdeps). Install it with:
#   sudo apt install ./build/package/horomi_*.deb
#   scripts/package.sh --with-tests   builds the test programs in the same
#                                     tree too (the test command runs them)
set -euo pipefail
cd "$(dirname "$0")/.."

testing=OFF
group=package
if [ "${1:-}" = --with-tests ]; then
    testing=ON
    group=all
fi
scripts/install-deps.sh "$group"

build=build/package
jobs=$(nproc 2>/dev/null || echo 2)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given on the command line, not through the environment, so that a build
# folder configured before follows them too.
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="$testing" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DHOROMI_WERROR="${HOROMI_WERROR:-OFF}" -DHOROMI_CCACHE="${HOROMI_CCACHE:-ON}" >/dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/horomi_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/horomi_*.deb
