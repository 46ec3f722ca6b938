#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "handwriting/ink.h"
#include "handwriting/testing/trace.h"

namespace horomi::handwriting::testing {

// A digit written with a pen on a tablet by a real writer: its strokes in
// drawing order, in the tablet's points (y down).
struct PenDigit {
    int digit = 0;
    int writer = 0;
    std::vector<Polyline> strokes;
};

// The real pen digits of handwriting/tests/data (40 adult writers, two of
// each digit a writer): digit by digit, in writer order. Throws
// std::runtime_error when the file cannot be read whole.
const std::vector<PenDigit>& penDigits();

// How an answer is written into its area. Sizes are parts of the area's
// height, gaps parts of the wider digit's width.
struct AnswerPlacement {
    float areaWidth = 1200;
    float areaHeight = 1016;
    float height = 0.6f;        // the first digit's height
    float gap = 0.3f;           // between the digits; below 0 they overlap
    float secondHeight = 1.0f;  // the second digit's height to the first's
    float secondShift = 0.0f;   // the second digit moved down (up when below 0)
    float slant = 0.0f;         // radians, leaning right when above 0
    float wobble = 0.0f;        // a shaky hand: points moved up to this much
    float left = -1;            // where the ink starts, as a part of the area's
                                // width; below 0 the ink is centred
    std::uint32_t seed = 0;     // of the wobble
};

// The digits written side by side, one after the other in drawing order.
// Ink wider than the area is made smaller to fit it unless `left` is set.
Ink writtenAnswer(std::span<const PenDigit* const> digits, const AnswerPlacement& placement);

// Uniform in [low, high) from the engine's raw output, the same with every
// standard library (its distributions are not).
float uniform(std::mt19937& random, float low, float high);

// A placement as a pupil's answer falls: ink 40-90 % of the area's height,
// the second digit up to a third taller or shorter and up to a tenth of the
// height higher or lower, the gap from a little overlap to a full digit's width.
AnswerPlacement randomPlacement(std::mt19937& random, float areaWidth, float areaHeight);

}  // namespace horomi::handwriting::testing
