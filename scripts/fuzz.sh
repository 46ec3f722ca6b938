#!/usr/bin/env bash
# Fuzzes the sheet-count reading rule, and the parsers of what the teacher's
# view of a class's results reads (codes, class files, names files), with
# libFuzzer (clang), under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [RUNS]   RUNS inputs of each (default 10,000,000); the
#                            test command runs a short pass of 300,000.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
out=build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I. commands/worksheet_settings.cpp commands/tests/fuzz/sheet_count_fuzz.cpp -o "$out/sheet_count_fuzz"
# Seeds: the texts a teacher types, and the edges of the 32-bit range.
for seed in "" 1 3 +3 -2 1.5 2147483647 2147483648 -2147483648 " 7" abc; do
    printf '%s' "$seed" > "$out/corpus/seed-$(printf '%s' "$seed" | md5sum | cut -c1-8)"
done
if ! "$out/sheet_count_fuzz" -runs="$runs" -max_len=24 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" \
        > "$out/last-run.log" 2>&1; then
    tail -n 40 "$out/last-run.log"
    echo "fuzz: FAILED"
    exit 1
fi
grep -E '^Done' "$out/last-run.log"

# The codes' parsers sit on the core's lower layers: a build tree of their
# own, with libFuzzer's coverage in every library.
tree=$out/tree
if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DHOROMI_FUZZ=ON -DBUILD_TESTING=OFF -DHOROMI_WERROR=ON >/dev/null
fi
cmake --build "$tree" -j "${HOROMI_JOBS:-6}" --target result_code_fuzz >/dev/null
mkdir -p "$out/code-corpus"
if ! HOROMI_FUZZ_SEEDS="$out/code-corpus" "$tree/api/result_code_fuzz" -runs="$runs" \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/code-" "$out/code-corpus" \
        > "$out/last-code-run.log" 2>&1; then
    tail -n 40 "$out/last-code-run.log"
    echo "fuzz: FAILED (the codes and class files)"
    exit 1
fi
grep -E '^Done' "$out/last-code-run.log"
