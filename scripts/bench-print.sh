#!/bin/sh
# Builds the printing benchmark optimised, starts a private print server,
# prints 100 sheets of 20 and of 80 problems to it and stops it again.
#   scripts/bench-print.sh [SHEETS]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HOROMI_BENCH_BUILD:-$root/build/bench}
server=$build/bench-cups

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DHOROMI_BUILD_BENCH=ON > /dev/null
cmake --build "$build" --target print_bench

socket=$(scripts/private-cups.sh start "$server")
trap 'scripts/private-cups.sh stop "$server"' EXIT INT TERM

# Only the private server: no client settings of this machine or user.
env -u PRINTER -u LPDEST CUPS_SERVER="$socket" CUPS_SERVERROOT="$server" HOME="$server/home" \
    QT_QPA_PLATFORM=offscreen "$build/bench/print_bench" "$server" "${1:-100}"
