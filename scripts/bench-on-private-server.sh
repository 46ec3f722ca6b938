#!/bin/sh
# Builds one benchmark optimised, starts a private print server with its
# queue disabled (jobs are queued, no backend runs), runs the benchmark
# against it with the arguments given, and stops the server again.
#   scripts/bench-on-private-server.sh TARGET [ARGUMENTS...]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
target=$1
shift
build=${HOROMI_BENCH_BUILD:-$root/build/bench}
server=$build/$target-cups

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DHOROMI_BUILD_BENCH=ON > /dev/null
cmake --build "$build" --target "$target" -j2

socket=$(scripts/private-cups.sh start "$server")
trap 'scripts/private-cups.sh stop "$server"' EXIT INT TERM
scripts/private-cups.sh disable "$server"

# Only the private server: no client settings of this machine or user.
env -u PRINTER -u LPDEST CUPS_SERVER="$socket" CUPS_SERVERROOT="$server" HOME="$server/home" \
    QT_QPA_PLATFORM=offscreen "$build/bench/$target" "$@"
