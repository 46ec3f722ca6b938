#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a normal
# build and in a build with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, both with warnings as errors. Then the print path of a build
# without libcups (Qt's native engine, as on Windows), the Debian package and
# a short fuzzing pass. Ends with the time each step took.
#
# Each build tree is built once. Compilations go through ccache when it is
# installed: its cache outlives the build folders, and the build without
# libcups reads most of its objects back from the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."

times=()
phase_start=$SECONDS
phase_name=""
phase() {
    if [ -n "$phase_name" ]; then
        times+=("$(printf '%4d s  %s' $((SECONDS - phase_start)) "$phase_name")")
    fi
    phase_name=$1
    phase_start=$SECONDS
    [ -z "$phase_name" ] || echo "=== $phase_name ==="
}
report_times() {
    phase ""
    echo "=== time per step ==="
    printf '%s\n' "${times[@]}"
    printf '%4d s  in all\n' "$SECONDS"
}
trap report_times EXIT

phase "dependencies"
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
unset PRINTER LPDEST
for preset in default sanitize; do
    phase "$preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    # First the cases held to a wall-clock bound, three at a time and with
    # nothing else beside them (each counts as six processors); then the
    # rest, six at a time, the longest first.
    phase "$preset tests"
    ctest --preset "$preset" -L '^wallclock$' -j 18
    ctest --preset "$preset" -LE '^wallclock$'
done

phase "without libcups: sheets through Qt's native engine"
# Only the program and the tests of the print path; the rest does not change.
nocups_tests=(native_print_test kept_choices_test)
cmake --preset nocups >/dev/null
cmake --build --preset nocups -j "$jobs" --target horomi "${nocups_tests[@]}"
if readelf -d build/nocups/app/horomi | grep -q 'NEEDED.*libcups'; then
    echo "the program of the build without libcups links libcups" >&2
    exit 1
fi
# Their cases take turns (a resource lock): the native printing test counts
# every job that appears on the one shared server as its own.
ctest --test-dir build/nocups --output-on-failure --no-tests=error \
    -L "^($(IFS='|'; echo "${nocups_tests[*]}"))\$"

phase "the Debian package"
HOROMI_WERROR=ON scripts/package.sh
scripts/check-package.sh build/package/horomi_*.deb

phase "fuzzing the sheet-count text (short pass)"
scripts/fuzz.sh 300000
