#!/usr/bin/env bash
# Installs what the window needs and is missing, builds the program and
# opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh window
cmake --preset release
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)"
exec build/release/app/horomi
