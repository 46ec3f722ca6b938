#!/bin/sh
# Builds the printing benchmark optimised, starts a private print server
# with its queue disabled (jobs are queued, no backend runs), measures the
# drawing of a sheet and a press of SHEETS sheets of 80 problems through the
# real printer against a bare libcups loop, and stops the server again.
#   scripts/bench-print.sh [SHEETS] [RENDER_SHEETS] [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HOROMI_BENCH_BUILD:-$root/build/bench}
server=$build/print-cups

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DHOROMI_BUILD_BENCH=ON > /dev/null
cmake --build "$build" --target print_bench -j2

socket=$(scripts/private-cups.sh start "$server")
trap 'scripts/private-cups.sh stop "$server"' EXIT INT TERM
scripts/private-cups.sh disable "$server"

# Only the private server: no client settings of this machine or user.
env -u PRINTER -u LPDEST CUPS_SERVER="$socket" CUPS_SERVERROOT="$server" HOME="$server/home" \
    QT_QPA_PLATFORM=offscreen "$build/bench/print_bench" "${1:-100}" "${2:-500}" ${3:+"$3"}
