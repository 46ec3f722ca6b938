#!/bin/sh
# Builds the print server session benchmark optimised, starts a private print
# server with its queue disabled (jobs are queued, no backend runs), submits
# the same document through a bare libcups loop and through the session, and
# stops the server again.
#   scripts/bench-session.sh [SUBMISSIONS] [BYTES]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HOROMI_BENCH_BUILD:-$root/build/bench}
server=$build/session-cups

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DHOROMI_BUILD_BENCH=ON > /dev/null
cmake --build "$build" --target session_bench -j2

socket=$(scripts/private-cups.sh start "$server")
trap 'scripts/private-cups.sh stop "$server"' EXIT INT TERM
scripts/private-cups.sh disable "$server"

# Only the private server: no client settings of this machine or user.
env -u PRINTER -u LPDEST CUPS_SERVER="$socket" CUPS_SERVERROOT="$server" HOME="$server/home" \
    "$build/bench/session_bench" "${1:-100}" ${2:+"$2"}
