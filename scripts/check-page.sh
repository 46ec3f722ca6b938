#!/usr/bin/env bash
# Checks the browser page's code without a browser: its layout first, by
# prettier with the tree's .prettierrc.json (every JavaScript and TypeScript
# file git tracks; to fix one: build/web-tools/node_modules/.bin/prettier
# --write FILE); then the page, its worker, the site generator and the module's smoke check against the module's
# interface (web/core/horomi-core.d.mts) and the browser's, by TypeScript's
# checker over their JSDoc (web/tools/tsconfig.json); then the unit tests of
# the page's pure parts and of the check of the modules' declarations
# (web/tools/check-interface.mjs), with Node's own test runner.
#
# Prettier and TypeScript come from npm, installed by scripts/install-web-tools.sh into
# build/web-tools/ at the versions web/tools/package-lock.json pins. The unit
# tests import the library the site serves beside the page's modules from
# there too (web/tools/node-site-modules.mjs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/build/web-tools
source "$root/scripts/source-files.sh"

"$root/scripts/install-web-tools.sh"
scripts=()
while IFS= read -r -d '' file; do
    scripts+=("$file")
done < <(cd "$root" && source_files .js .mjs .mts)
if ! (cd "$root" && "$tools/node_modules/.bin/prettier" --check --log-level warn "${scripts[@]}"); then
    echo "check-page: the files above differ from .prettierrc.json's layout" >&2
    exit 1
fi
echo "check-page: ${#scripts[@]} files follow .prettierrc.json"
"$tools/node_modules/.bin/tsc" -p "$root/web/tools/tsconfig.json"
echo "check-page: the page's code agrees with the module's interface"
node --import "$root/web/tools/node-site-modules.mjs" --test "$root"/web/page/tests/*.test.mjs "$root"/web/page/practice/tests/*.test.mjs \
    "$root"/web/tools/tests/*.test.mjs
