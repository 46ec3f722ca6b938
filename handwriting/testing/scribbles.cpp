/*
 * Draws ink that is no answer, going round a fixed list of kinds. Most shapes are built in a unit
 * square and then stretched into the middle of the answer area; the speck is placed in area units
 * directly. Two kinds trace held-out digits, so they need that data file. One generator runs
 * through a whole batch, so an added or dropped draw changes the scribbles after it.
 */
#include "handwriting/testing/scribbles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "handwriting/testing/heldout_digits.h"
#include "handwriting/testing/trace.h"

namespace horomi::handwriting::testing {

namespace {

// A small generator of its own, so that every standard library gives the
// same ink.
class Random {
public:
    // Multiplying by a large odd number sets neighbouring seeds far apart, and adding 1 starts
    // seed 0 from 1, since a state of 0 would yield nothing but zeros.
    explicit Random(std::uint32_t seed) : m_state(seed * 2654435761u + 1u) {}

    // A value in [low, high).
    float uniform(float low, float high) {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // The upper 24 bits over 2^24 make a fraction below 1 that a float holds exactly.
        return low + (high - low) * static_cast<float>(m_state >> 8) / 16777216.0f;
    }
    // A whole number from 0 to bound - 1; bound must be above 0. The remainder holds that range
    // even if rounding reached bound.
    int below(int bound) { return static_cast<int>(uniform(0, static_cast<float>(bound))) % bound; }

private:
    std::uint32_t m_state;
};

using Strokes = std::vector<Polyline>;

// The ink of a strokes drawn in unit space, fitted into the area with a
// margin of a sixth on each side.
Ink fitted(const Strokes& strokes, float aspect) {
    const float height = kAreaHeight * 2 / 3;
    // The height is 48, and an aspect of 1 gives a width of 48 with 24 free on either side. An
    // aspect of 2 asks for 96 and is cut to 64, which squeezes the ink sideways.
    const float width = std::min(kAreaWidth * 2 / 3, height * aspect);
    Ink ink = inkOf(strokes, 1, 0, 0, kAreaWidth, kAreaHeight);
    for (std::size_t i = 0; i < ink.xy.size(); i += 2) {
        ink.xy[i] = (kAreaWidth - width) / 2 + ink.xy[i] * width;
        ink.xy[i + 1] = (kAreaHeight - height) / 2 + ink.xy[i + 1] * height;
    }
    return ink;
}

// One stroke from top to bottom that swings between the left and right edges: 4 passes make 5
// points, at heights around 0, 0.25, 0.5, 0.75 and 1. passes must be above 0, as it divides.
Polyline zigzag(Random& random, int passes) {
    Polyline line;
    const float slant = random.uniform(-0.3f, 0.3f);
    for (int i = 0; i <= passes; ++i) {
        const float y = static_cast<float>(i) / static_cast<float>(passes);
        const float x = (i % 2 == 0 ? 0.0f : 1.0f) + random.uniform(-0.08f, 0.08f);
        // The slant moves x by up to 0.15 at the top and bottom, so the clamp is needed to stay in
        // the unit square.
        line.push_back({std::clamp(x + slant * (y - 0.5f), 0.0f, 1.0f),
                        std::clamp(y + random.uniform(-0.05f, 0.05f), 0.0f, 1.0f)});
    }
    return line;
}

// Held-out digits traced and written side by side, x scaled into 0..1 and
// y into 0..1 of the digits' height; `width` is their width in heights.
Strokes tracedRow(Random& random, int count, float& width) {
    const std::vector<HeldoutDigit>& digits = heldoutDigits();
    Strokes row;
    float x = 0;
    for (int i = 0; i < count; ++i) {
        const Raster& image =
            digits[static_cast<std::size_t>(random.below(static_cast<int>(digits.size())))].image;
        Strokes traced = traceStrokes(image);
        const std::array<float, 2> extent = horizontalExtent(traced);
        for (Polyline& line : traced) {
            for (auto& point : line) {
                // Still in bitmap pixels inside the brackets: the digit's left edge moves to x.
                // After a digit 10 wide, the next starts at 10 + 5 = 15.
                point[0] = (point[0] - extent[0] + x) / 28.0f;
                point[1] /= 28.0f;
            }
            row.push_back(std::move(line));
        }
        x += extent[1] - extent[0] + 5;
    }
    // The gap after the last digit is taken off again. Passing this width to fitted() as the
    // aspect undoes the stretching of x to 0..1, unless the row is too wide for the area.
    width = (x - 5) / 28.0f;
    for (Polyline& line : row) {
        for (auto& point : line) {
            point[0] /= width;
        }
    }
    return row;
}

// kind is a position in scribbleKinds(), so the cases must keep that list's order.
Ink make(std::size_t kind, Random& random) {
    switch (kind) {
        case 0:  // a crossing out
            return fitted({zigzag(random, 4 + random.below(9))}, random.uniform(0.6f, 2.0f));
        case 1: {  // a tangle
            Polyline walk;
            float x = 0.5f;
            float y = 0.5f;
            float heading = random.uniform(0, 6.3f);
            const int steps = 30 + random.below(40);
            for (int i = 0; i < steps; ++i) {
                // The heading turns by up to 1.2 radians a step, which curls the line; at an edge
                // the clamp makes it slide along the border.
                heading += random.uniform(-1.2f, 1.2f);
                x = std::clamp(x + 0.12f * std::cos(heading), 0.0f, 1.0f);
                y = std::clamp(y + 0.12f * std::sin(heading), 0.0f, 1.0f);
                walk.push_back({x, y});
            }
            return fitted({walk}, 1.0f);
        }
        case 2: {  // a digit crossed out
            float width = 0;
            Strokes strokes = tracedRow(random, 1, width);
            // The zigzag spans the same unit square as the digit, so it is stretched with it and
            // crosses its whole width.
            strokes.push_back(zigzag(random, 3 + random.below(5)));
            return fitted(strokes, width);
        }
        case 3: {  // loops
            Polyline loops;
            const float turns = random.uniform(2.5f, 5.0f);
            const float drift = random.uniform(-0.3f, 0.3f);
            const int points = static_cast<int>(turns * 24);
            for (int i = 0; i < points; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(points);
                const float angle = t * turns * 2 * std::numbers::pi_v<float>;
                // The radius swings between 0.15 and 0.45. With the drift, x can reach about -0.1
                // or 1.1, which the margin of fitted() still holds inside the area.
                const float r = 0.3f + 0.15f * std::sin(t * 7);
                loops.push_back(
                    {0.5f + drift * (t - 0.5f) + r * std::cos(angle), 0.5f + r * std::sin(angle)});
            }
            return fitted({loops}, 1.0f);
        }
        case 4: {  // an area inked over
            Strokes lines;
            const int count = 8 + random.below(8);
            for (int i = 0; i < count; ++i) {
                // count is at least 8, so the division is sound and the lines run from the top
                // edge to the bottom one.
                const float y = static_cast<float>(i) / static_cast<float>(count - 1);
                lines.push_back(
                    {{0, y}, {1, std::clamp(y + random.uniform(-0.04f, 0.04f), 0.0f, 1.0f)}});
            }
            return fitted(lines, random.uniform(0.8f, 1.6f));
        }
        case 5: {  // taps all over
            Strokes taps;
            const int count = 4 + random.below(6);
            for (int i = 0; i < count; ++i) {
                taps.push_back({{random.uniform(0, 1), random.uniform(0, 1)}});
            }
            return fitted(taps, 1.4f);
        }
        case 6: {  // a speck: a tap or the shortest of strokes
            Ink ink;
            ink.areaWidth = kAreaWidth;
            ink.areaHeight = kAreaHeight;
            const float x = random.uniform(10, kAreaWidth - 10);
            const float y = random.uniform(10, kAreaHeight - 10);
            // The second point lies at most 3 away in x and in y, well under the 7.2 (a tenth of
            // the height of 72) below which isSpeck() takes ink for a speck.
            ink.xy = {x, y, x + random.uniform(0, 3), y + random.uniform(0, 3)};
            ink.strokeSizes = {static_cast<std::uint32_t>(1 + random.below(2))};
            return ink;
        }
        case 7: {  // a sign
            // Tilts or shifts the sign's lines a little, so that they are not perfectly level or
            // upright.
            const float j = random.uniform(-0.06f, 0.06f);
            switch (random.below(4)) {
                case 0:
                    return fitted({{{0, 0.5f}, {1, 0.5f + j}}}, 1.0f);
                case 1:
                    return fitted({{{0, 0.5f}, {1, 0.5f + j}}, {{0.5f + j, 0}, {0.5f, 1}}}, 1.0f);
                case 2:
                    return fitted({{{0, 0}, {1, 1 + j}}, {{1, 0}, {j, 1}}}, 1.0f);
                default:
                    return fitted({{{0, 0.3f}, {1, 0.3f + j}}, {{0, 0.7f}, {1, 0.7f - j}}}, 1.0f);
            }
        }
        default: {  // three digits where one or two belong
            float width = 0;
            const Strokes strokes = tracedRow(random, 3, width);
            return fitted(strokes, width);
        }
    }
}

}  // namespace

// The position of a name here is the number make() switches on; change both together.
std::vector<std::string_view> scribbleKinds() {
    return {"crossing out", "tangle", "crossed-out digit", "loops", "inked over", "taps",
            "speck",        "sign",   "three digits"};
}

std::vector<Scribble> scribbles(std::uint32_t seed, int count) {
    Random random(seed);
    const std::vector<std::string_view> kinds = scribbleKinds();
    std::vector<Scribble> made;
    for (int i = 0; i < count; ++i) {
        // With nine kinds, a count of 20 gives the first two kinds three times and the others
        // twice.
        const auto kind = static_cast<std::size_t>(i) % kinds.size();
        made.push_back({kinds[kind], make(kind, random)});
    }
    return made;
}

}  // namespace horomi::handwriting::testing
