#!/bin/sh
# Checks the thread rules of the platform layer with Clang's thread-safety
# analysis: every member marked GUARDED_BY is touched only with its mutex
# held. Uses the flags of a configured build tree (compile_commands.json),
# compiles nothing, and fails on any warning.
#   scripts/check-threads.sh [build-dir]   (default: build/default)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/default}
clang=${CLANGXX:-clang++-14}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-threads: $build/compile_commands.json is missing; configure that build first" >&2
    exit 2
fi
python3 - "$build/compile_commands.json" "$clang" <<'PY'
import json, os, shlex, subprocess, sys

database, clang = sys.argv[1], sys.argv[2]
root = os.getcwd()
failed = False
count = 0
for entry in json.load(open(database)):
    source = os.path.relpath(entry["file"], root)
    if not (source.startswith("platform/") and source.endswith(".cpp")):
        continue
    if source.startswith(("platform/tests/", "platform/testing/")):
        continue
    words = entry.get("arguments") or shlex.split(entry["command"])
    # Keep what decides the meaning of the code: defines, include paths and
    # the language standard; the warnings are Clang's thread-safety only.
    keep = []
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c"):
            skip = True
            continue
        if word.startswith(("-D", "-I", "-std=")):
            keep.append(word)
        elif word == "-isystem":
            skip = False
            keep.append(word)
        elif keep and keep[-1] == "-isystem":
            keep.append(word)
    command = [clang, "-fsyntax-only", "-Wthread-safety", "-Wthread-safety-beta",
               "-Werror=thread-safety", *keep, entry["file"]]
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    count += 1
    if result.returncode != 0 or "warning:" in result.stderr:
        failed = True
        sys.stderr.write(result.stderr)
if count == 0:
    sys.stderr.write("check-threads: no platform sources in the build tree\n")
    sys.exit(2)
print(f"check-threads: {count} platform sources, "
      + ("thread rules broken" if failed else "thread rules hold"))
sys.exit(1 if failed else 0)
PY
