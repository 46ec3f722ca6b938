# Sourced by the checks of the source tree (scripts/check-*.sh).
# source_files SUFFIX...: prints, NUL-separated and sorted, the files of the
# source tree (the current folder) whose names end in one of the SUFFIXes
# (".cpp", ".cpp.in"), as paths from the tree's root.
#
# The files are those git tracks, wherever a build folder lies in the tree
# and whatever it is called (Debian's helpers build in obj-<triplet>/): what
# a build generates is never read as a source. A tree without git (an
# unpacked release) is walked instead, leaving out .git, build/ and every
# folder holding a CMakeCache.txt, which is a build folder.
source_files() {
    local suffix patterns=() names=()
    for suffix in "$@"; do
        patterns+=("*$suffix")
        names+=(-o -name "*$suffix")
    done
    if [[ -n $(git ls-files --cached -- "${patterns[@]}" 2>/dev/null | head -n 1) ]]; then
        # A tracked file deleted from the tree but not yet from git is gone.
        while IFS= read -r -d '' file; do
            [[ -f $file ]] && printf '%s\0' "$file"
        done < <(git ls-files --cached -z -- "${patterns[@]}") | sort -z
        return
    fi
    find . \( -path ./.git -o -path ./build -o \
        \( -type d -exec test -e '{}/CMakeCache.txt' \; \) \) -prune -o \
        -type f \( "${names[@]:1}" \) -printf '%P\0' | sort -z
}
