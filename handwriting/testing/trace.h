#pragma once

#include <array>
#include <vector>

#include "handwriting/ink.h"

namespace horomi::handwriting::testing {

using Polyline = std::vector<std::array<float, 2>>;

// The size of the answer area the test ink is written in.
inline constexpr float kAreaWidth = 96;
inline constexpr float kAreaHeight = 72;

// Pen strokes that retrace a bitmap of ink: the ink (coverage of at least
// one half, at twice the bitmap's resolution) thinned to its skeleton, and the skeleton walked
// into polylines through pixel centres, from its ends first, then around
// its loops. Points are in the bitmap's pixels.
std::vector<Polyline> traceStrokes(const Raster& bitmap);

// The strokes scaled by `scale` and moved by (dx, dy), as the ink of an
// area of the given size.
Ink inkOf(const std::vector<Polyline>& strokes, float scale, float dx, float dy, float areaWidth,
          float areaHeight);

// A bitmap's digit traced and written in the middle of an area of
// kAreaWidth x kAreaHeight, about two thirds of its
// height, as a child writes.
Ink writtenDigit(const Raster& bitmap);

// Two bitmaps' digits traced and written side by side, a seventh of their
// height apart, in an area half as wide again.
Ink writtenPair(const Raster& tens, const Raster& ones);

// The horizontal extent [min, max] of strokes' points.
std::array<float, 2> horizontalExtent(const std::vector<Polyline>& strokes);

}  // namespace horomi::handwriting::testing
