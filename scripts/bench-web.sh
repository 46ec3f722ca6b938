#!/usr/bin/env bash
# Measures the browser edition in Debian's headless Chromium on this machine:
# what a first visit downloads (gzip), page load to ready, a press of 100
# mixed-80 sheets with keys to print-ready, and the tab's memory with 1,000
# sheets prepared. Builds the site, serves it from a private server on
# 127.0.0.1 and stops everything it started when it ends.
#   scripts/bench-web.sh [RUNS]   RUNS: repetitions of the timed steps (5)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/build-web.sh >"$root/build/bench-web-build.log" 2>&1 || { cat "$root/build/bench-web-build.log" >&2; exit 1; }

work=$(mktemp -d "$root/build/web-bench.XXXXXX")
server=""
bench=""
stop() {
    local status=$?
    [ -z "$bench" ] || kill -TERM -- "-$bench" 2>/dev/null || true
    [ -z "$server" ] || kill -TERM "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap stop EXIT
trap 'exit 130' INT TERM

/usr/bin/python3 web/tests/static_server.py "$root/build/web" "$work/port" "$work/server.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
[ -s "$work/port" ] || { echo "bench-web: the static server did not start" >&2; exit 1; }

setsid timeout --kill-after=10 600 /usr/bin/python3 bench/web/bench_web.py \
    --url "http://127.0.0.1:$(cat "$work/port")/" --root "$root/build/web" \
    --server-log "$work/server.log" --work "$work" --runs "${1:-5}" &
bench=$!
wait "$bench"
bench=""
