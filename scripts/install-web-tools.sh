#!/usr/bin/env bash
# Installs the browser edition's packages from npm into build/web-tools/: the
# page's type checker (scripts/check-page.sh) and the library the site serves
# beside the page's own modules (web/tools/site-modules.mjs, copied in by
# make-site.mjs). They come at the versions web/tools/package-lock.json pins,
# each package checked against the hash the lock records (npm ci), and again
# only when the lock changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/build/web-tools

for tool in node npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "install-web-tools: $tool is missing; run scripts/install-deps.sh" >&2
        exit 1
    fi
done

if ! cmp -s "$root/web/tools/package-lock.json" "$tools/package-lock.json" ||
    [ ! -x "$tools/node_modules/.bin/tsc" ]; then
    rm -rf "$tools"
    mkdir -p "$tools"
    cp "$root/web/tools/package.json" "$root/web/tools/package-lock.json" "$tools/"
    (cd "$tools" && timeout 300 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
