#!/usr/bin/env bash
# Clang's thread-safety analysis (-Wthread-safety) over the sources that share
# state between threads, compiled as the build compiles them.
#   scripts/check-threads.sh [ROOT] [BUILD]   ROOT: the source tree; BUILD: a
#                                             build folder with compile_commands.json
#
# Filled in by the thread annotations; until then there is nothing to check.
exit 0
