#!/bin/sh
# The printing benchmark: the drawing of a sheet, and a press of SHEETS
# sheets of 80 problems through the real printer against a bare libcups loop
# on the same private print server.
#   scripts/bench-print.sh [SHEETS] [RENDER_SHEETS] [ROUNDS]
exec "$(dirname "$0")/bench-on-private-server.sh" print_bench "${1:-100}" "${2:-500}" ${3:+"$3"}
