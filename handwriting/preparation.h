#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "handwriting/ink.h"

namespace horomi::handwriting {

// What the network reads: one digit fitted into a 20x20 box and centred on
// its centre of mass in 28x28, coverage 0..1 row by row, as MNIST's images.
inline constexpr int kDigitSide = 28;
using DigitImage = std::array<float, kDigitSide * kDigitSide>;

// Ink with more strokes or points than this is a scribble, not an answer;
// the limits also bound the work of one reading.
inline constexpr std::size_t kMaxStrokes = 64;
inline constexpr std::size_t kMaxPoints = 4000;

// The strokes drawn with a round pen whose width is a fixed part of the
// ink's height, at a scale that makes the ink kRasterInkHeight pixels high
// (or three times that wide, when it is wider), with a margin. Points that
// are not finite are left out; empty when no point is left, or when the ink
// has more than kMaxStrokes strokes or kMaxPoints points.
// A zoom above 1 draws the ink that many times larger with the same pen.
inline constexpr int kRasterInkHeight = 64;
std::optional<Raster> rasterise(const Ink& ink, double zoom = 1.0);

// The finite points of the ink's strokes.
std::size_t finitePointCount(const Ink& ink);

// Whether ink covers so little of its area that it is a speck, a tap or a
// stray touch: its larger extent under a tenth of the area's smaller side.
// Ink in an area of no usable size is a speck only when it has no extent.
bool isSpeck(const Ink& ink);

// A part of a raster that holds one digit: columns [left, right) and rows
// [top, bottom).
struct Segment {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The digits of a raster, left to right: runs of columns with ink parted by
// columns with none. Runs much smaller than the ink's height (the dot of a
// stray touch, a detached tick) join their nearest neighbour. Empty when the
// raster holds no ink; more than two segments are returned as found.
std::vector<Segment> splitDigits(const Raster& raster);

// A segment at least as wide as it is high may be two digits written
// touching: its halves parted at the column with the least ink in its
// middle part. None for a narrower segment.
std::optional<std::array<Segment, 2>> splitTouching(const Raster& raster, const Segment& segment);

// What the path network reads: the pen's way through the ink, strokes one
// after the other joined by the pen's moves between them, at kPathPoints
// points evenly along it. Each point gives x and y (from the ink's middle,
// in its larger extent), the way to the next point (cosine and sine) and
// whether the pen was lifted there (1) or writing (0).
inline constexpr int kPathPoints = 32;
inline constexpr int kPathValues = 5;
using PenPath = std::array<float, kPathPoints * kPathValues>;

// The path of the ink's finite points; all zero when it has none.
PenPath penPath(const Ink& ink);

// Ink of more strokes than this is not parted stroke by stroke: two digits
// take a pupil at most six or seven, and a scribble would cost a reading of
// every way of parting it.
inline constexpr std::size_t kMaxPartedStrokes = 10;
// A set of an ink's strokes: bit i for its i-th stroke with a finite point.
using StrokeSet = std::uint64_t;
inline constexpr StrokeSet kAllStrokes = ~StrokeSet{0};

// One way to part ink into two digits written side by side: the strokes of
// the digit on the left, those of the one on the right, and how far they
// overlap, as a part of the taller one's height (0 when they stand apart).
struct Parting {
    StrokeSet first = 0;
    StrokeSet second = 0;
    double overlap = 0;
};

// The ways to part ink into two digits as a pen writes them: the strokes
// written first and the rest, and the leftmost strokes and the rest, each
// kept only when the two parts stand side by side, each part's middle
// outside the other's columns, and neither much smaller than the other.
// None for ink of more than kMaxPartedStrokes strokes.
std::vector<Parting> partings(const Ink& ink);

// The strokes of `strokes` as ink of their own, in the same area.
Ink partOf(const Ink& ink, StrokeSet strokes);

// The ink of one segment prepared for the network.
DigitImage normaliseDigit(const Raster& raster, const Segment& segment);

// The same for a segment of rasterise(ink): a digit smaller than the
// whole ink, such as a short digit beside a tall one, is drawn again larger
// first, so that its pen is as wide for its size as a digit's written
// alone.
DigitImage normaliseDigit(const Ink& ink, const Raster& raster, const Segment& segment);

}  // namespace horomi::handwriting
