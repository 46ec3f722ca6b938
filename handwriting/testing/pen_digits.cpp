/*
 * Loads recorded pen strokes from a gzipped file and composes them into ink for an answer area.
 * Loading happens once, on the first call of penDigits(), and the digits then stay in memory
 * unchanged. writtenAnswer() works in stages that depend on each other: digits are scaled and set
 * in a row, then slanted and shaken, and only then measured again and fitted into the area.
 * Randomness comes from the caller's engine in randomPlacement() and from the placement's own seed
 * in writtenAnswer(), so equal inputs give equal ink.
 */
#include "handwriting/testing/pen_digits.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace horomi::handwriting::testing {

namespace {

std::vector<unsigned char> unzipped(const char* path) {
    // The file is closed on every way out, the throw below included; a null handle is never passed
    // to gzclose.
    const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path, "rb"), &gzclose);
    if (!file) {
        throw std::runtime_error(std::string("cannot open ") + path);
    }
    std::vector<unsigned char> bytes;
    std::array<unsigned char, 65536> chunk{};
    for (;;) {
        const int read = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
        if (read < 0) {
            throw std::runtime_error(std::string("cannot read ") + path);
        }
        if (read == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
    }
}

class PackedBytes {
public:
    explicit PackedBytes(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    unsigned u8() {
        if (m_at >= m_bytes.size()) {
            throw std::runtime_error(std::string("cut short: ") + HOROMI_PEN_DIGITS);
        }
        return m_bytes[m_at++];
    }
    unsigned u16() {
        // The low byte comes first: 0x34 then 0x12 reads as 0x1234. It is read in a statement of
        // its own because the two operands of | may be evaluated in either order.
        const unsigned low = u8();
        return low | u8() << 8;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_at = 0;
};

std::vector<PenDigit> loadPenDigits() {
    PackedBytes in(unzipped(HOROMI_PEN_DIGITS));
    // The || operators run left to right and stop at the first mismatch, so the four bytes are
    // checked in file order.
    if (in.u8() != 'P' || in.u8() != 'E' || in.u8() != 'N' || in.u8() != '1') {
        throw std::runtime_error(std::string("not pen digits: ") + HOROMI_PEN_DIGITS);
    }
    std::vector<PenDigit> digits(in.u16());
    // Each count comes just before what it counts, so the fields must be read in exactly this
    // order; one read too many or too few shifts everything after it.
    for (PenDigit& digit : digits) {
        digit.digit = static_cast<int>(in.u8());
        digit.writer = static_cast<int>(in.u8());
        digit.strokes.resize(in.u8());
        for (Polyline& stroke : digit.strokes) {
            stroke.resize(in.u16());
            for (auto& point : stroke) {
                point[0] = static_cast<float>(in.u16());
                point[1] = static_cast<float>(in.u16());
            }
        }
    }
    // Bytes left over mean that the counts and the content do not agree, so the whole file is
    // refused.
    if (!in.atEnd()) {
        throw std::runtime_error(std::string("longer than its digits: ") + HOROMI_PEN_DIGITS);
    }
    return digits;
}

// Starts inside out, so that the first point sets all four sides. Without any points it stays that
// way, with left greater than right.
struct InkBox {
    float left = std::numeric_limits<float>::max();
    float top = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float bottom = std::numeric_limits<float>::lowest();
};

InkBox boxOf(const std::vector<Polyline>& strokes) {
    InkBox box;
    for (const Polyline& line : strokes) {
        for (const auto& [x, y] : line) {
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

}  // namespace

// Takes exactly one draw from the engine, so the number and order of calls decide what later calls
// get. A draw of 2147483648, half the engine's range, gives the middle between low and high.
float uniform(std::mt19937& random, float low, float high) {
    return low + (high - low) * static_cast<float>(static_cast<double>(random()) / 4294967296.0);
}

const std::vector<PenDigit>& penDigits() {
    static const std::vector<PenDigit> digits = loadPenDigits();
    return digits;
}

Ink writtenAnswer(std::span<const PenDigit* const> digits, const AnswerPlacement& placement) {
    // Each digit scaled to its height with its top at 0, then set down
    // after the one before.
    std::vector<Polyline> strokes;
    float x = 0;
    float previousWidth = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const InkBox box = boxOf(digits[i]->strokes);
        const float height =
            placement.height * placement.areaHeight * (i == 0 ? 1.0f : placement.secondHeight);
        // The lower limit of 1 keeps a digit without height, such as a level line, from dividing
        // by zero.
        const float scale = height / std::max(box.bottom - box.top, 1.0f);
        const float width = (box.right - box.left) * scale;
        if (i > 0) {
            // A bar of a 1 is narrow: the gap goes by the wider digit, and
            // no digit counts narrower than a third of its height.
            const float wider = std::max({previousWidth, width, height / 3});
            // With a gap of 0.3 between digits 100 and 200 wide, x moves on by 60; a gap below 0
            // moves it back, into the digit before.
            x += placement.gap * wider;
        }
        const float dy = i == 0 ? 0.0f : placement.secondShift * placement.areaHeight;
        for (const Polyline& line : digits[i]->strokes) {
            Polyline& out = strokes.emplace_back();
            for (const auto& [px, py] : line) {
                out.push_back({(px - box.left) * scale + x, (py - box.top) * scale + dy});
            }
        }
        x += width;
        previousWidth = width;
    }
    // The slant about the ink's middle, and a smooth shake.
    const InkBox whole = boxOf(strokes);
    const float middle = (whole.top + whole.bottom) / 2;
    const float shear = std::tan(placement.slant);
    std::mt19937 random(placement.seed);
    const float px = uniform(random, 0.0f, 6.2832f);
    const float py = uniform(random, 0.0f, 6.2832f);
    const float amplitude = placement.wobble * placement.areaHeight;
    // One wave is half the first digit's height long, and at least 1 unit so that the division
    // holds.
    const float wave = 6.2832f / std::max(placement.height * placement.areaHeight / 2, 1.0f);
    for (Polyline& line : strokes) {
        for (auto& point : line) {
            // Taken before either coordinate changes, so that x and y shake from the same place
            // along the stroke. Likewise the slant in the next line still uses the unshaken y.
            const float along = point[0] + point[1];
            point[0] += (middle - point[1]) * shear + amplitude * std::sin(along * wave + px);
            point[1] += amplitude * std::sin(along * wave * 1.3f + py);
        }
    }
    // Measured anew, as slant and shake have moved the edges.
    const InkBox box = boxOf(strokes);
    const float width = box.right - box.left;
    const float height = box.bottom - box.top;
    float scale = 1;
    // In an area 1200 wide, ink 1500 wide is scaled by 0.76 to 1140, which leaves 30 on each side.
    // The height shrinks by the same factor, so the digits keep their proportions.
    if (placement.left < 0 && width > 0.95f * placement.areaWidth) {
        scale = 0.95f * placement.areaWidth / width;
    }
    const float left = placement.left >= 0 ? placement.left * placement.areaWidth
                                           : (placement.areaWidth - width * scale) / 2;
    const float top = (placement.areaHeight - height * scale) / 2;
    return inkOf(strokes, scale, left - box.left * scale, top - box.top * scale,
                 placement.areaWidth, placement.areaHeight);
}

AnswerPlacement randomPlacement(std::mt19937& random, float areaWidth, float areaHeight) {
    // The lambda hides the function of the same name, which is why the call inside it has to be
    // qualified.
    const auto uniform = [&](float low, float high) { return testing::uniform(random, low, high); };
    AnswerPlacement placement;
    placement.areaWidth = areaWidth;
    placement.areaHeight = areaHeight;
    placement.secondHeight = uniform(0.75f, 1.333f);
    // Both digits within 40-90 % of the area's height.
    const float taller = std::max(1.0f, placement.secondHeight);
    const float shorter = std::min(1.0f, placement.secondHeight);
    // Bounds both digits at once: with secondHeight 1.333 the first is drawn from 0.4 to 0.675,
    // which puts the second between 0.53 and 0.9.
    placement.height = uniform(0.4f / shorter, 0.9f / taller);
    placement.gap = uniform(-0.1f, 1.0f);
    // writtenAnswer() multiplies the shift by the area's height, so the factor here makes it a
    // part of the first digit's height instead.
    placement.secondShift = uniform(-0.1f, 0.1f) * placement.height;
    placement.seed = static_cast<std::uint32_t>(random());
    return placement;
}

}  // namespace horomi::handwriting::testing
