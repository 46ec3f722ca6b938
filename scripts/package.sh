#!/usr/bin/env bash
# Builds the Debian package of the program: build/package/horomi_<version>_<arch>.deb.
# Installs what is missing first. The build is the one a packager runs
# (scripts/packager-configure.sh: no preset, Debian's flags, Release); the
# package's dependencies come from the binary (dpkg-shlibdeps). Install it with:
#   sudo apt install ./build/package/horomi_*.deb
#   scripts/package.sh --with-tests   builds the test programs in the same
#                                     tree too (the test command runs them)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packager-configure.sh

testing=OFF
group=package
if [ "${1:-}" = --with-tests ]; then
    testing=ON
    group=all
fi
scripts/install-deps.sh "$group"

build=build/package
packager_configure "$build" -DBUILD_TESTING="$testing"
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/horomi_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/horomi_*.deb
