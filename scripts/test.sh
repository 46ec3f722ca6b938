#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a normal
# build and in a build with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, both with warnings as errors. Then the print path of a build
# without libcups (Qt's native engine, as on Windows), the Debian package, a
# short fuzzing pass and the browser edition. Ends with the time each step took.
#
# Each build tree is built once. Once the normal build stands, the other
# builds, the package and the browser edition run beside the tests, at the
# lowest priority (nice 19), so that they take the processor time the tests
# leave idle while waiting out their bounds; the tests themselves run one
# tree after the other. What runs beside is written to
# build/test-logs/<lane>.log, and shown when it fails. Compilations go through
# ccache when it is installed: its cache outlives the build folders, and the
# build without libcups reads most of its objects back from the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
jobs=$(nproc 2>/dev/null || echo 2)
unset PRINTER LPDEST

# The processor time (user and system, whole seconds) that the finished
# children of the shell that wrote TIMES-FILE with `times` have taken.
cpu_seconds() {
    awk 'NR == 2 {
        n = 0
        for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
        printf "%d\n", n
    }' "$1"
}

# step NAME COMMAND...: runs COMMAND in a subshell and notes its start, end
# and processor time in $logs/steps. A failing step ends the shell that ran it.
step() {
    local name=$1 start=$SECONDS times=$logs/times.$BASHPID
    shift
    echo "=== $name ==="
    echo "$name" >"$logs/running.$BASHPID"
    (
        "$@"
        times >"$times"
    )
    printf '%d\t%d\t%d\t%s\n' "$start" "$SECONDS" "$(cpu_seconds "$times")" "$name" \
        >>"$logs/steps"
    touch "$logs/done.${name// /_}"
}

# lane NAME FUNCTION: runs FUNCTION in the background at the lowest priority
# (nice 19), its output into $logs/NAME.log, its pid kept in lane_pids[NAME].
# It runs in a process group of its own (set -m), so that a failure or an
# interrupt stops all of it.
declare -A lane_pids=()
lane() {
    local name=$1 function=$2
    set -m
    (
        renice -n 19 -p "$BASHPID" >/dev/null
        "$function"
    ) >"$logs/$name.log" 2>&1 &
    lane_pids[$name]=$!
    set +m
    echo "=== started beside: $name (output in $logs/$name.log) ==="
}

# Shows what a lane wrote and which of its steps failed, and stops there.
lane_failed() {
    local name=$1 pid=$2 failed=""
    local file=$logs/running.$pid
    # The step that was running in that lane's shell when it ended.
    if [ -e "$file" ] && [ ! -e "$logs/done.$(tr ' ' _ <"$file")" ]; then
        failed=$(cat "$file")
    fi
    echo "--- the last lines of $logs/$name.log ---" >&2
    tail -n 80 "$logs/$name.log" >&2
    echo "test: $name failed${failed:+ in: $failed}" >&2
    exit 1
}

# await_lane NAME: waits until the lane NAME has ended, and fails with it.
await_lane() {
    local name=$1 pid=${lane_pids[$1]}
    echo "=== waiting for: $name ==="
    if ! wait "$pid"; then
        lane_failed "$name" "$pid"
    fi
    unset "lane_pids[$name]"
}

# await_step LANE STEP: waits until STEP of the lane LANE is done.
await_step() {
    local name=$1 what=$2
    echo "=== waiting for: $what ==="
    while [ ! -e "$logs/done.${what// /_}" ]; do
        if ! kill -0 "${lane_pids[$name]}" 2>/dev/null; then
            await_lane "$name"
            [ -e "$logs/done.${what// /_}" ] && return
            echo "test: $name ended before $what" >&2
            exit 1
        fi
        sleep 1
    done
}

finish() {
    local status=$?
    for pid in "${lane_pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    echo "=== time per step (seconds from the start; processor time, user and system) ==="
    printf '%6s %6s %6s  %s\n' start took cpu step
    if [ -f "$logs/steps" ]; then
        sort -n "$logs/steps" | while IFS=$'\t' read -r start end cpu name; do
            printf '%6d %6d %6d  %s\n' "$start" $((end - start)) "$cpu" "$name"
        done
    fi
    if [ -f "$logs/running.$$" ] && [ ! -e "$logs/done.$(tr ' ' _ <"$logs/running.$$")" ]; then
        printf '%6s %6s %6s  %s (failed)\n' "" "" "" "$(cat "$logs/running.$$")"
    fi
    times >"$logs/times.all"
    printf '%6s %6d %6d  in all\n' "" "$SECONDS" "$(cpu_seconds "$logs/times.all")"
    [ "$status" -eq 0 ] || echo "test: FAILED" >&2
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

configure() {
    cmake --preset "$1" >/dev/null
}

# The cases held to a wall-clock bound first, three at a time and with no
# other case beside them (each counts as six processors); then the rest, six
# at a time, the longest first.
run_tests() {
    ctest --preset "$1" -L '^wallclock$' -j 18
    ctest --preset "$1" -LE '^wallclock$'
}

# Beside the normal build's tests: the build without libcups, the sanitizer
# build and the Debian package.
other_builds() {
    # Only the program and the tests of the print path; the rest does not
    # change, and most of it is read back from ccache.
    step "without libcups: build" eval 'configure nocups &&
        cmake --build --preset nocups -j "$jobs" --target horomi "${nocups_tests[@]}"'
    step "sanitize build" eval 'configure sanitize &&
        cmake --build --preset sanitize -j "$jobs" --target horomi_tests'
    step "the Debian package" eval 'HOROMI_WERROR=ON scripts/package.sh &&
        scripts/check-package.sh build/package/horomi_*.deb'
}

browser_edition() {
    step "the browser edition" scripts/test-web.sh
}

nocups_tests=(native_print_test kept_choices_test)

step "dependencies" scripts/install-deps.sh

step "default build" eval 'configure default && cmake --build --preset default -j "$jobs"'
lane builds other_builds
lane browser browser_edition

step "default tests" run_tests default

await_step builds "without libcups: build"
step "without libcups: sheets through Qt's native engine" eval '
    if readelf -d build/nocups/app/horomi | grep -q "NEEDED.*libcups"; then
        echo "the program of the build without libcups links libcups" >&2
        exit 1
    fi
    # Their cases take turns (a resource lock): the native printing test
    # counts every job that appears on the one shared server as its own.
    ctest --test-dir build/nocups --output-on-failure --no-tests=error \
        -L "^($(IFS="|"; echo "${nocups_tests[*]}"))\$"'

step "fuzzing the sheet-count text (short pass)" scripts/fuzz.sh 300000

await_step builds "sanitize build"
step "sanitize tests" run_tests sanitize

await_lane builds
await_lane browser
