#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the build a
# packager runs (no preset, Debian's flags) with its tests and the checks of
# the source tree, the Debian package made from it, the README's plain build
# in a folder inside the source tree, the print path of a build
# without libcups (Qt's native engine, as on Windows), a build with
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (Clang, which
# also checks the thread rules), a short fuzzing pass, and the browser
# edition. Ends with the time each step took.
#
# The browser edition runs first, beside the native trees: its browsers
# mostly wait, and the builds and most tests, at the lowest priority, take
# the processor time they leave. The native cases held to a wall-clock bound
# run after it, with nothing beside them.
#
# Every build here treats warnings as errors (HOROMI_WERROR=ON, also for the
# packager's builds); a packager's own build leaves it off, so that a newer
# compiler's warning never stops a distribution. Compilations go through ccache when it is
# installed: its cache outlives the build folders, and the build without
# libcups reads most of its objects back from the packager's build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packager-configure.sh
export HOROMI_WERROR=ON

jobs=$(nproc 2>/dev/null || echo 2)
unset PRINTER LPDEST
mkdir -p build
steps=$(mktemp build/test-steps.XXXXXX)
current=""

# step NAME COMMAND...: runs COMMAND and notes its start, duration and
# processor time (user and system, of the processes it ran) for the table.
step() {
    local name=$1 start=$SECONDS cpu=$steps.$BASHPID before after
    shift
    echo "=== $name ==="
    current=$name
    times >"$cpu"
    before=$(children_cpu "$cpu")
    "$@"
    times >"$cpu"
    after=$(children_cpu "$cpu")
    printf '%6d %6d %6d  %s\n' "$start" $((SECONDS - start)) $((after - before)) "$name" >>"$steps"
    current=""
}

# The whole seconds of processor time that the finished children of this
# shell have taken, from what `times` wrote to FILE.
children_cpu() {
    awk 'NR == 2 {
        n = 0
        for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
        printf "%d\n", n
    }' "$1"
}

finish() {
    local status=$?
    [ -z "${web:-}" ] || kill -TERM -- "-$web" 2>/dev/null || true
    wait 2>/dev/null || true
    echo "=== time per step (seconds from the start; processor time, user and system) ==="
    printf '%6s %6s %6s  %s\n' start took cpu step
    sort -n "$steps"
    [ -z "$current" ] || printf '%6s %6s %6s  %s (failed)\n' "" "" "" "$current"
    times >"$steps.cpu"
    printf '%6s %6d %6d  in all\n' "" "$SECONDS" "$(children_cpu "$steps.cpu")"
    rm -f "$steps" "$steps".*
    [ "$status" -eq 0 ] || echo "test: FAILED${current:+ in: $current}" >&2
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

# The cases of a tree in two parts. unbound_tests CTEST-ARGS...: every case
# not held to a wall-clock bound, six at a time, the longest first, with the
# checks of the source tree where the tree has them; at the lowest priority,
# as they may run beside the browser edition. bound_tests CTEST-ARGS...: the
# cases held to a wall-clock bound, three at a time (each counts as six
# processors) and with nothing else running.
unbound_tests() {
    nice -n 19 ctest "$@" --output-on-failure --no-tests=error -LE '^wallclock$' -j 6
}
bound_tests() {
    ctest "$@" --output-on-failure --no-tests=error -L '^wallclock$' -j 18
}

# The build without libcups, with the packager's flags so that it shares
# their objects, builds only the program and the tests of the print path;
# its program must not link libcups.
nocups_tests=(native_print_test kept_choices_test)
nocups_build() {
    packager_configure build/package-nocups -DHOROMI_USE_CUPS=OFF -DBUILD_TESTING=ON
    nice -n 19 cmake --build build/package-nocups -j "$jobs" --target horomi "${nocups_tests[@]}"
}
# Its cases take turns (a resource lock): the native printing test counts
# every job that appears on the one shared server as its own.
nocups_run() {
    if readelf -d build/package-nocups/app/horomi | grep -q 'NEEDED.*libcups'; then
        echo "the program of the build without libcups links libcups" >&2
        return 1
    fi
    ctest --test-dir build/package-nocups --output-on-failure --no-tests=error \
        -L "^($(IFS="|"; echo "${nocups_tests[*]}"))\$"
}

# The sanitizer build (the "sanitize" preset: Clang, the "fast" preset's
# unity build and mold, warnings as errors) needs only the test programs.
sanitize_build() {
    cmake --preset sanitize >/dev/null
    nice -n 19 cmake --build --preset sanitize -j "$jobs" --target horomi_tests
}

# The README's plain build, typed as a newcomer types it, in a folder inside
# the source tree that is not build/: Debian's helpers build in
# obj-<triplet>/. Its line is the README's; only the environment asks for
# $jobs compilations at a time and, where it is installed, ccache. Its
# warnings are shown, not errors: the packager's tree builds the same
# sources with the same compiler as errors.
plain=obj-$(dpkg-architecture -qDEB_HOST_MULTIARCH)
plain_build() {
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    env "${launcher[@]}" cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        CMAKE_BUILD_PARALLEL_LEVEL=$jobs nice -n 19 cmake --build "$plain" >/dev/null
}

step "dependencies" scripts/install-deps.sh all

# The browser tests compare with the desktop's sheets: their checker and PDF
# writer come from the packager's tree, built before anything else.
step "packager's build: the browser tests' tools" eval 'packager_configure build/package \
    -DBUILD_TESTING=ON && cmake --build build/package -j "$jobs" --target sheet_check horomi-desktop-pdf'

# Its output goes to $web_log, shown if it fails.
web_log=build/test-web.log
set -m  # a process group of its own, so that stopping it stops all of it
(
    export HOROMI_WEB_TOOLS=build/package
    step "the browser edition" scripts/test-web.sh
) >"$web_log" 2>&1 &
web=$!
set +m
echo "=== started beside: the browser edition (output in $web_log) ==="

step "packager's build" nice -n 19 scripts/package.sh --with-tests
step "without libcups: build" nocups_build
step "sanitize build" sanitize_build
step "the README's plain build, in $plain/" plain_build
step "the Debian package" nice -n 19 scripts/check-package.sh build/package/horomi_*.deb
step "packager's build: tests and checks" unbound_tests --test-dir build/package
step "sanitize tests" unbound_tests --preset sanitize
step "the README's plain build: tests and checks" unbound_tests --test-dir "$plain"
step "fuzzing the sheet-count text (short pass)" nice -n 19 scripts/fuzz.sh 300000

echo "=== waiting for: the browser edition ==="
current="the browser edition"
if ! wait "$web"; then
    tail -n 80 "$web_log" >&2
    exit 1
fi
web=""
current=""

step "packager's build: cases with a wall-clock bound" bound_tests --test-dir build/package
step "sanitize: cases with a wall-clock bound" bound_tests --preset sanitize
step "the README's plain build: cases with a wall-clock bound" bound_tests --test-dir "$plain"
step "without libcups: sheets through Qt's native engine" nocups_run
