#pragma once

#include <vector>

#include "handwriting/ink.h"

namespace horomi::handwriting::testing {

// An MNIST digit that trained nothing: its 28x28 image as a raster.
struct HeldoutDigit {
    int label = 0;
    Raster image;
};

// The 2,000 held-out digits of handwriting/tests/data (written by
// tools/recognizer/train.py). Throws std::runtime_error when the file cannot
// be read whole.
const std::vector<HeldoutDigit>& heldoutDigits();

// Two rasters of one height side by side, each cropped to its ink's columns,
// `gap` columns of paper apart; a gap below 0 makes them overlap by as many
// columns (at most their width).
Raster sideBySide(const Raster& left, const Raster& right, int gap);

}  // namespace horomi::handwriting::testing
