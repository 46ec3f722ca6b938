// The tests' tracer: MNIST's bitmaps turned back into the strokes a pen drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "handwriting/testing/trace.h"

namespace horomi::handwriting::testing {
namespace {

// A 28x28 bitmap inked where `inked(x, y)` holds for the pixel's centre.
template <typename Inked>
Raster bitmap(Inked inked) {
    Raster raster{28, 28, std::vector<float>(28 * 28, 0.0f)};
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 28; ++x) {
            raster.pixels[static_cast<std::size_t>(y * 28 + x)] =
                inked(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) ? 1.0f : 0.0f;
        }
    }
    return raster;
}

// Of the eight directions around (cx, cy), how many the strokes pass in,
// between `near` and `far` pixels from it.
int directionsAround(const std::vector<Polyline>& strokes, float cx, float cy, float near,
                     float far) {
    std::array<bool, 8> seen{};
    for (const Polyline& line : strokes) {
        for (const auto& [x, y] : line) {
            const float distance = std::hypot(x - cx, y - cy);
            if (distance >= near && distance <= far) {
                const double turn = std::atan2(y - cy, x - cx) / (2 * std::numbers::pi) + 1.0;
                seen[static_cast<std::size_t>(std::lround(turn * 8)) % 8] = true;
            }
        }
    }
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

TEST(TraceStrokes, AFilledLoopIsTracedRoundAsThePenWent) {
    // A 9 written small with a bold pen: its loop filled up into a disc,
    // above a tail of the pen's own width.
    const Raster nine = bitmap([](float x, float y) {
        return std::hypot(x - 13.0f, y - 9.0f) <= 5.5f ||
               (x >= 16.0f && x <= 18.5f && y >= 9.0f && y <= 24.0f);
    });
    EXPECT_EQ(directionsAround(traceStrokes(nine), 13.0f, 9.0f, 2.0f, 5.5f), 8);
}

TEST(TraceStrokes, ABoldStrokeOfEvenWidthStaysOneLine) {
    // A 1 as wide as a bold pen all along its length: nothing to open.
    const Raster one = bitmap(
        [](float x, float y) { return x >= 11.0f && x <= 16.0f && y >= 4.0f && y <= 24.0f; });
    for (const Polyline& line : traceStrokes(one)) {
        for (const auto& [x, y] : line) {
            EXPECT_NEAR(x, 13.5f, 1.0f) << "at height " << y;
        }
    }
}

}  // namespace
}  // namespace horomi::handwriting::testing
