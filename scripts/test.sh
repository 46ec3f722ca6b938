#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a normal
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# both with warnings as errors. Then the print path of a build without
# libcups (Qt's native engine, as on Windows), and the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
unset PRINTER LPDEST
for preset in default sanitize; do
    echo "=== $preset build ==="
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset"
done

echo "=== without libcups: sheets through Qt's native engine ==="
# Only the program and the tests of the print path; the rest does not change.
nocups_tests=(native_print_test kept_choices_test)
cmake --preset nocups
cmake --build --preset nocups -j "$jobs" --target horomi "${nocups_tests[@]}"
if readelf -d build/nocups/app/horomi | grep -q 'NEEDED.*libcups'; then
    echo "the program of the build without libcups links libcups" >&2
    exit 1
fi
ctest --test-dir build/nocups --output-on-failure --no-tests=error \
    -R "^($(IFS='|'; echo "${nocups_tests[*]}"))\$"

echo "=== the Debian package ==="
HOROMI_WERROR=ON scripts/package.sh
scripts/check-package.sh build/package/horomi_*.deb

echo "=== fuzzing the sheet-count text (short pass) ==="
scripts/fuzz.sh 300000
