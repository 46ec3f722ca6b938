#pragma once

#include <string>
#include <vector>

#include "handwriting/ink.h"

namespace horomi::handwriting::testing {

// An MNIST digit that trained nothing: its 28x28 image as a raster.
struct HeldoutDigit {
    int label = 0;
    Raster image;
};

// The 2,000 held-out digits of handwriting/tests/data: every fifth of
// MNIST's test digits (written by tools/recognizer/train.py). Throws
// std::runtime_error when the file cannot be read whole.
const std::vector<HeldoutDigit>& heldoutDigits();

// MNIST's 10,000 test digits from the IDX files t10k-images-idx3-ubyte and
// t10k-labels-idx1-ubyte in `folder` (tools/recognizer/fetch_mnist.sh).
// Throws std::runtime_error when a file is missing or is not the one MNIST
// published (its CRC-32 differs).
std::vector<HeldoutDigit> mnistTestDigits(const std::string& folder);

// Two rasters of one height side by side, each cropped to its ink's columns,
// `gap` columns of paper apart; a gap below 0 makes them overlap by as many
// columns (at most their width).
Raster sideBySide(const Raster& left, const Raster& right, int gap);

}  // namespace horomi::handwriting::testing
