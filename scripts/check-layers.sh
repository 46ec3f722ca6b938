#!/usr/bin/env bash
# Fails when a C++ file includes a header of a higher layer.
#   scripts/check-layers.sh [ROOT]   ROOT: the source tree (default: this one)
#
# The layers are the folders of the README's layout table, bottom up:
# assets, problems, messages, printing beside handwriting, commands, then api (the interface of both
# front-ends) beside platform, then app (the window) beside web (the browser
# edition). A file may include headers of its own folder and of the folders
# below it; folders of one rank do not include each other, and web/ stands
# apart from the desktop's platform/ as well. Its tests/ and testing/ belong
# to its folder. bench/ and tools/ sit above every layer and
# may include any of them, but not each other. A header is known by its first
# folder ("platform/cups/session.h"); a name without a layer folder counts
# only if it is a file beside the including one ("brush.h", "../x.h"), so a
# relative path cannot step around the rule. Every other include (the
# standard library, Qt, GoogleTest, libcups) is not ours and is left alone.
#
# The helpers of the tests (the headers of tests/ and testing/) lean on each
# other at most one deep: one may include another's header only if that one
# includes no helper's.
#
# Each offending include is printed as FILE:LINE, and so is a C++ file in a
# folder the table does not name, so that a new folder is given its place.
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
source "$(dirname "$0")/source-files.sh"
cd "$root"

declare -A rank=(
    [assets]=0 [problems]=1 [messages]=2 [printing]=3 [handwriting]=3 [commands]=4 [api]=5 [platform]=5 [app]=6
    [web]=6 [bench]=7 [tools]=7
)
# Pairs "layer:other" where layer may not include other though it stands lower.
declare -A apart=([web:platform]=1)

# Sets layer to the layer folder of a path from the root, empty when it has none.
layer_of() {
    layer=${1%%/*}
    if [[ $1 != */* || -z ${rank[$layer]+x} ]]; then
        layer=
    fi
}

files=()
while IFS= read -r -d '' file; do
    files+=("$file")
done < <(source_files .cpp .cc .h .hpp .cpp.in)

found=0
for file in "${files[@]}"; do
    layer_of "$file"
    if [[ -z $layer ]]; then
        echo "$file:1: not in a folder of the layout table"
        found=$((found + 1))
    fi
done

# FILE:LINE:HEADER for every #include "..." or <...> of every file.
while IFS=: read -r file line header; do
    layer_of "$file"
    own=$layer
    [[ -n $own ]] || continue
    layer_of "$header"
    if [[ -z $layer && -e ${file%/*}/$header ]]; then
        resolved=$(realpath -m --relative-to="$root" "${file%/*}/$header")
        layer_of "$resolved"
        if [[ -z $layer ]]; then
            echo "$file:$line: includes $header, outside every layer"
            found=$((found + 1))
            continue
        fi
    fi
    [[ -n $layer ]] || continue
    if [[ $layer != "$own" ]] && ((rank[$layer] >= rank[$own])); then
        echo "$file:$line: $own includes $header of $layer, a layer not below it"
        found=$((found + 1))
    elif [[ -n ${apart[$own:$layer]+x} ]]; then
        echo "$file:$line: $own includes $header of $layer, which it stands apart from"
        found=$((found + 1))
    fi
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" |
    sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1:\2:\3/')

# Helpers at most one deep, so that a test's include list shows the helpers
# it uses. (A helper's .cpp includes what it needs.)
# FILE:LINE:HEADER for every include of a helper's header by a helper's header.
helper_includes() {
    local helpers=()
    for file in "${files[@]}"; do
        [[ $file =~ /(tests|testing)/.*\.h$ ]] && helpers+=("$file")
    done
    grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/(tests|testing)/[^"]*\.h"' \
        "${helpers[@]}" /dev/null |
        sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/'
}
declare -A leans=()  # helper header -> the first helper header it includes
while IFS=: read -r file line header; do
    [[ -z ${leans[$file]+x} ]] && leans[$file]=$header
done < <(helper_includes)
while IFS=: read -r file line header; do
    if [[ -n ${leans[$header]+x} ]]; then
        echo "$file:$line: includes the helper $header, which includes the helper ${leans[$header]}"
        found=$((found + 1))
    fi
done < <(helper_includes)

if ((found > 0)); then
    echo "check-layers: $found include(s) against the layering"
    exit 1
fi
echo "check-layers: every include stays within its layer or below"
