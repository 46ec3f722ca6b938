#!/usr/bin/env bash
# Tests the browser edition in a real browser: builds the site
# (scripts/build-web.sh) and the native helpers of the tests in build/default
# (the checker that reads printed sheets, the desktop's PDF writer for a seed
# and presses; HOROMI_WEB_TOOLS=DIR takes them, already built, from the
# build tree DIR instead, as the test command does), serves build/web/ on a free port of 127.0.0.1 from a private
# server, runs the browser tests, the practice view's and the class's
# results view's in Debian's headless Chromium, then in WebKitGTK (the engine of Safari) under a
# private X server, then shows the page to Firefox ESR. Before the browsers,
# the modules' declarations are checked against what the modules bind
# (web/tools/check-interface.mjs). Everything it
# starts is stopped when it ends, and the whole run is bounded in time.
#   scripts/test-web.sh [-k PATTERN]   PATTERN: run only the test cases whose
#                                      names hold it (python's unittest -k)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
python=/usr/bin/python3  # Debian's, which has python3-selenium and python3-fitz

scripts/install-deps.sh
scripts/check-page.sh
scripts/build-web.sh
# The declarations the page was checked against say what the modules bind.
for module in "horomi-core web/core/horomi-core.d.mts HoromiCore" \
    "horomi-class web/class/horomi-class.d.mts HoromiClass"; do
    # shellcheck disable=SC2086  # the module's name, declarations and interface
    node --no-experimental-fetch web/tools/check-interface.mjs build/web $module
done

tools=${HOROMI_WEB_TOOLS:-}
if [ -z "$tools" ]; then
    tools=build/default
    if [ ! -f "$tools/CMakeCache.txt" ]; then
        cmake --preset default >/dev/null
    fi
    cmake --build "$tools" -j "$(nproc 2>/dev/null || echo 2)" \
        --target sheet_check horomi-desktop-pdf
fi
checker=$(realpath -m "$tools/web/tests/sheet_check")
desktop_pdf=$(realpath -m "$tools/api/testing/horomi-desktop-pdf")
for tool in "$checker" "$desktop_pdf"; do
    if [ ! -x "$tool" ]; then
        echo "test-web: $tool is not built" >&2
        exit 1
    fi
done

work=$(mktemp -d "$root/build/web-tests.XXXXXX")
server=""
tests=""
stop() {
    local status=$?
    # The tests and their browsers run in a session of their own.
    [ -z "$tests" ] || kill -TERM -- "-$tests" 2>/dev/null || true
    [ -z "$server" ] || kill -TERM "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    if [ "$status" -eq 0 ]; then
        rm -rf "$work"
    else
        echo "test-web: what the run left is in $work" >&2
    fi
    exit "$status"
}
trap stop EXIT
trap 'exit 130' INT TERM

"$python" web/tests/static_server.py "$root/build/web" "$work/port" "$work/server.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
if [ ! -s "$work/port" ]; then
    echo "test-web: the static server did not start" >&2
    exit 1
fi
url="http://127.0.0.1:$(cat "$work/port")/"
echo "serving build/web/ at $url"

# Every engine is tried, whatever the others say; the run fails if any does.
# Each run is bounded against a hang at about twice what it takes on two
# cores shared with the native tests.
status=0
setsid timeout --kill-after=10 240 "$python" web/tests/browser_test.py \
    --url "$url" --work "$work" --checker "$checker" --desktop-pdf "$desktop_pdf" \
    --server-pid "$server" --server-log "$work/server.log" "$@" &
tests=$!
wait "$tests" || status=1
tests=""

# The practice view, answers written as pen, touch and mouse strokes.
setsid timeout --kill-after=10 300 "$python" web/tests/practice_test.py \
    --url "$url" --work "$work" --checker "$checker" "$@" &
tests=$!
wait "$tests" || status=1
tests=""

# The class's results view: the camera (Chromium's fake one, playing a video
# of the pupils' codes), photos, links, what it keeps, its CSV and print-out.
setsid timeout --kill-after=10 180 "$python" web/tests/class_test.py \
    --url "$url" --work "$work" --checker "$checker" "$@" &
tests=$!
wait "$tests" || status=1
tests=""

setsid timeout --kill-after=10 240 xvfb-run -a -s "-screen 0 1400x1100x24" \
    "$python" web/tests/webkit_check.py --url "$url" --work "$work" --checker "$checker" \
    --server-pid "$server" "$@" &
tests=$!
wait "$tests" || status=1
tests=""

setsid timeout --kill-after=10 150 "$python" web/tests/firefox_check.py \
    --url "$url" --work "$work" --checker "$checker" "$@" &
tests=$!
wait "$tests" || status=1
tests=""
exit "$status"
