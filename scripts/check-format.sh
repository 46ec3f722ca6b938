#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it
# with the project's .clang-format.
#   scripts/check-format.sh [ROOT]   ROOT: the source tree (default: this one)
#
# Only clang-format 14 is used: other versions lay out the same style a little
# differently, and the tree is formatted with 14. Each difference is printed as
# FILE:LINE with clang-format's reason. To fix a file:
#   clang-format-14 -i FILE
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
source "$(dirname "$0")/source-files.sh"
cd "$root"

format=
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" > /dev/null &&
        "$candidate" --version | grep -qE 'version 14\.'; then
        format=$candidate
        break
    fi
done
if [[ -z $format ]]; then
    echo "check-format: clang-format 14 is not installed (Debian: clang-format-14)" >&2
    exit 1
fi

files=()
while IFS= read -r -d '' file; do
    files+=("$file")
done < <(source_files .cpp .cc .h .hpp)

if report=$("$format" --style=file --dry-run -Werror "${files[@]}" 2>&1); then
    echo "check-format: ${#files[@]} files follow .clang-format"
    exit 0
fi
echo "$report"
differing=$(echo "$report" | sed -nE 's/^([^ :]+):[0-9]+:[0-9]+: error: .*/\1/p' | sort -u | wc -l)
echo "check-format: $differing of ${#files[@]} files differ from .clang-format"
exit 1
