#!/usr/bin/env bash
# Serves the browser edition from build/web/ on this machine only:
#   scripts/serve-web.sh            # http://127.0.0.1:8023/
#   PORT=9000 scripts/serve-web.sh
# Builds first (scripts/build-web.sh) when the site is missing or older than
# any of its sources.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/web
port=${PORT:-8023}

stale() {
    [ -f "$out/index.html" ] || return 0
    local newer
    newer=$(find "$root/web/core" "$root/web/page" "$root/web/tools" "$root/web/CMakeLists.txt" \
        "$root/api" "$root/problems" "$root/messages" "$root/printing" "$root/commands" \
        "$root/assets" "$root/cmake" \
        "$root/packaging/icons" "$root/scripts/build-web.sh" \
        -newer "$out/index.html" -type f -print -quit 2>/dev/null)
    [ -n "$newer" ]
}

if stale; then
    "$root/scripts/build-web.sh"
fi

exec python3 "$root/web/tools/serve.py" "$out" "$port"
