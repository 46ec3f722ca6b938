#!/bin/sh
# The print server session alone: the same document submitted through a bare
# libcups loop and through the session, on the same private print server.
#   scripts/bench-session.sh [SUBMISSIONS] [BYTES]
exec "$(dirname "$0")/bench-on-private-server.sh" session_bench "${1:-100}" ${2:+"$2"}
