#!/usr/bin/env bash
# Checks the browser page's code without a browser: the page, its worker,
# the site generator and the module's smoke check against the module's
# interface (web/core/horomi-core.d.mts) and the browser's, by TypeScript's
# checker over their JSDoc (web/tools/tsconfig.json); then the unit tests of
# the page's pure parts and of the check of the modules' declarations
# (web/tools/check-interface.mjs), with Node's own test runner.
#
# TypeScript comes from npm, installed by scripts/install-web-tools.sh into
# build/web-tools/ at the versions web/tools/package-lock.json pins. The unit
# tests import the library the site serves beside the page's modules from
# there too (web/tools/node-site-modules.mjs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/build/web-tools

"$root/scripts/install-web-tools.sh"
"$tools/node_modules/.bin/tsc" -p "$root/web/tools/tsconfig.json"
echo "check-page: the page's code agrees with the module's interface"
node --import "$root/web/tools/node-site-modules.mjs" --test "$root"/web/page/tests/*.test.mjs "$root"/web/page/practice/tests/*.test.mjs \
    "$root"/web/tools/tests/*.test.mjs
