#!/usr/bin/env bash
# Rebuilds the digit recogniser's networks (handwriting/model/digits.hrd and
# paths.hrp), the networks that judge it on writers they never saw
# (handwriting/tests/data/folds/) and its held-out MNIST test digits
# (handwriting/tests/data/heldout.u8.gz):
#   tools/recognizer/train.sh [--from-base]
# Installs what it needs (scripts/install-deps.sh train: Debian's
# python3-torch, python3-numpy, python3-pil, npm, cmake, a C++ compiler and
# the font packages font_digits.py names). Two stages:
#  1. train.py: the ink network learns from MNIST's 60,000 training digits,
#     as bitmaps and traced into strokes (about 50 minutes on four cores).
#     --from-base skips it and starts from its weights as committed
#     (tools/recognizer/mnist-base.hrd).
#  2. finetune.py and train_paths.py: the ink network learns the real pen
#     digits of handwriting/tests/data (40 writers, UJI Pen Characters v2)
#     and the digits of fifteen handwriting and school fonts traced into
#     strokes (font_digits.py) beside MNIST's, and the path network learns
#     which way the writers' pens went. Five times: with each tenth of the
#     writers left out (writers-00-09.hrd ... writers-30-39.hrd, so that
#     each tenth is read by networks that never saw it), and with all of
#     them (the networks compiled in). Each of the five trains on one
#     thread, four side by side: about 5 minutes for four on a busy 15-core
#     machine, so about 10 minutes for stage 2 on four cores.
# The same inputs give the same weights: stage 1 on its four threads (its
# THREADS), stage 2 on one thread a network.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=$root/build/mnist
work=$root/build/recognizer-training
mkdir -p "$work"
"$root/scripts/install-deps.sh" train
"$here/fetch_mnist.sh" "$data"
cmake -S "$here" -B "$root/build/recognizer-tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/recognizer-tools" --parallel 2 >/dev/null
tools=$root/build/recognizer-tools
# The training digits traced into strokes six times (plain, and bent five
# ways), and the test digits plainly, for the trainer's progress lines.
"$tools/prepare_digits" "$data/train-images-idx3-ubyte" 0 60000 6 "$data/traced-train.u8"
"$tools/prepare_digits" "$data/t10k-images-idx3-ubyte" 0 10000 1 "$data/traced-t10k.u8"
if [[ ${1:-} == --from-base ]]; then
    base=$here/mnist-base.hrd
else
    base=$work/mnist-base.hrd
    /usr/bin/python3 "$here/train.py" "$data" "$base" \
        "$root/handwriting/tests/data/heldout.u8.gz"
fi

# The fonts' digits, traced six ways like MNIST's.
/usr/bin/python3 "$here/font_digits.py" render "$work/fonts.idx" "$work/fonts-labels.u8"
"$tools/prepare_digits" "$work/fonts.idx" 0 3000 6 "$work/fonts-traced.u8"
/usr/bin/python3 "$here/font_digits.py" records "$work/fonts-traced.u8" "$work/fonts-labels.u8" \
    "$work/fonts.u8"

folds=$root/handwriting/tests/data/folds
mkdir -p "$folds"
# One fold's networks (or, for "all", the program's), each on one thread.
train_fold() {
    local first=$1 held ink paths
    if [[ $first == all ]]; then
        held=(0 0)
        ink=$root/handwriting/model/digits.hrd
        paths=$root/handwriting/model/paths.hrp
    else
        held=("$first" $((first + 10)))
        local name
        name=$(printf 'writers-%02d-%02d' "$first" $((first + 9)))
        ink=$folds/$name.hrd
        paths=$folds/$name.hrp
    fi
    "$tools/prepare_pen_digits" "${held[@]}" 30 "$work/$first-pen.u8" "$work/$first-paths.f32"
    cat "$work/fonts.u8" >>"$work/$first-pen.u8"
    HOROMI_TRAIN_THREADS=1 /usr/bin/python3 "$here/finetune.py" "$data" "$base" \
        "$work/$first-pen.u8" "$ink" >"$work/$first.log"
    HOROMI_TRAIN_THREADS=1 /usr/bin/python3 "$here/train_paths.py" "$work/$first-paths.f32" \
        "$paths" >>"$work/$first.log"
    rm "$work/$first-pen.u8" "$work/$first-paths.f32"
}
# Four side by side; any that fails stops the whole.
running=0
for first in 0 10 20 30 all; do
    train_fold "$first" &
    if ((++running >= 4)); then
        wait -n
        ((running--))
    fi
done
while ((running > 0)); do
    wait -n
    ((running--))
done
