#!/bin/sh
# The job submitter alone: the same document submitted through a bare libcups
# loop and through CupsJobSubmitter, on the same private print server.
#   scripts/bench-submitter.sh [SUBMISSIONS] [BYTES]
exec "$(dirname "$0")/bench-on-private-server.sh" submitter_bench "${1:-100}" ${2:+"$2"}
