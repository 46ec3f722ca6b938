#!/bin/sh
# The printing benchmark: the drawing of a sheet, and the cost of a further
# sheet of 80 problems in a press through the real printer, with and without
# its sender thread, against a bare libcups loop on the same private print
# server, as the median of ROUNDS (15) interleaved rounds.
#   scripts/bench-print.sh [SHEETS] [RENDER_SHEETS] [ROUNDS]
exec "$(dirname "$0")/bench-on-private-server.sh" print_bench "${1:-100}" "${2:-500}" ${3:+"$3"}
