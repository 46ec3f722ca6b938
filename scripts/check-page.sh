#!/usr/bin/env bash
# Checks the browser page's code without a browser: the page, its worker,
# the site generator and the module's smoke check against the module's
# interface (web/core/horomi-core.d.mts) and the browser's, by TypeScript's
# checker over their JSDoc (web/tools/tsconfig.json); then the unit tests of
# the page's pure parts and of the check of the modules' declarations
# (web/tools/check-interface.mjs), with Node's own test runner.
#
# TypeScript is installed from npm into build/web-tools/ at the versions
# web/tools/package-lock.json pins, each package checked against the hash the
# lock records (npm ci), and again only when the lock changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/build/web-tools

for tool in node npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-page: $tool is missing; run scripts/install-deps.sh" >&2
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

"$tools/node_modules/.bin/tsc" -p "$root/web/tools/tsconfig.json"
echo "check-page: the page's code agrees with the module's interface"
node --test "$root"/web/page/tests/*.test.mjs "$root"/web/page/practice/tests/*.test.mjs \
    "$root"/web/tools/tests/*.test.mjs
