#include "handwriting/recognizer.h"

#include <algorithm>
#include <numeric>

#include "handwriting/preparation.h"

namespace horomi::handwriting {

namespace {

// A digit is read only when the network finds it at least as likely as
// everything else together; anything less is a guess, and the answer is
// unreadable.
constexpr float kSureEnough = 0.5f;
// Halves of a shape are read only when the network is much surer of them:
// parting one digit at a column often leaves halves that look like digits.
constexpr float kSureOfHalves = 0.9f;
// Likewise shapes are read as one digit only when the network is much
// surer of the whole than a guess.
constexpr float kSureOfWhole = 0.9f;
// Of three shapes, two belong together only when the gap between them is at
// most this part of the gap to the third.
constexpr double kCloserGap = 0.7;

// A digit the network is less sure of than this is looked at again a
// pixel to the left and a pixel to the right, and the three readings are
// added up: a slip of the pen that one reading takes for another digit, or
// for none, seldom misleads all three. Only the shapes as first found are
// looked at again; the ways of reading them otherwise ask a far surer
// reading anyway, and so a scribble, which tries them all, costs no more
// than a few readings.
constexpr float kLookAgain = 0.95f;
// Nor is ink the network plainly takes for no digit: most scribbles, which
// would otherwise cost three readings where one does.
constexpr float kSureNoDigit = 0.999f;
// "Not a digit" counts for a third of what the network gives it. The
// network gives some of it to digits written unlike most, which read right
// when it is weighed down, and far more to scribbles, which still read as
// none.
constexpr float kNotADigitWeight = 1.0f / 3.0f;

// The digit moved dx pixels to the right; what leaves the image is lost.
DigitImage shifted(const DigitImage& image, int dx) {
    DigitImage out{};
    for (int y = 0; y < kDigitSide; ++y) {
        for (int x = std::max(0, dx); x < std::min(kDigitSide, kDigitSide + dx); ++x) {
            out[static_cast<std::size_t>(y * kDigitSide + x)] =
                image[static_cast<std::size_t>(y * kDigitSide + x - dx)];
        }
    }
    return out;
}

Answer unreadable() { return Answer{Reading::Unreadable, -1, 0, {}}; }

Segment joined(const Segment& a, const Segment& b) {
    return {std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.top, b.top),
            std::max(a.bottom, b.bottom)};
}

}  // namespace

Recognizer::Recognizer() : m_network(embeddedModel()) {}

Recognizer::Recognizer(std::span<const std::byte> model) : m_network(model) {}

Answer Recognizer::read(const Ink& ink) const {
    const std::size_t points = finitePointCount(ink);
    if (points == 0) {
        return Answer{};
    }
    if (ink.strokeSizes.size() > kMaxStrokes || points > kMaxPoints || isSpeck(ink)) {
        return unreadable();
    }
    const std::optional<Raster> raster = rasterise(ink);
    if (!raster) {
        return unreadable();
    }
    const Answer answer = readShapes(*raster, &ink);
    return answer.reading == Reading::Empty ? unreadable() : answer;
}

Answer Recognizer::readRaster(const Raster& raster) const { return readShapes(raster, nullptr); }

Answer Recognizer::readShapes(const Raster& raster, const Ink* ink) const {
    if (raster.width <= 0 || raster.height <= 0 ||
        raster.pixels.size() !=
            static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height)) {
        return Answer{};
    }
    // Coverage outside 0..1 (or not a number) is taken as the nearest of
    // paper and ink.
    const bool clean = std::all_of(raster.pixels.begin(), raster.pixels.end(),
                                   [](float v) { return v >= 0.0f && v <= 1.0f; });
    if (!clean) {
        Raster clamped = raster;
        for (float& v : clamped.pixels) {
            v = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
        }
        return readRaster(clamped);
    }
    const std::vector<Segment> digits = splitDigits(raster);
    if (digits.empty()) {
        return Answer{};
    }
    bool noDigit = false;
    if (digits.size() > 3) {
        return unreadable();
    }
    // Three shapes, two of them much closer together than to the third, may
    // be a digit written in parts beside another digit, when both plainly are.
    if (digits.size() == 3) {
        const int leftGap = digits[1].left - digits[0].right;
        const int rightGap = digits[2].left - digits[1].right;
        std::optional<std::array<Segment, 2>> two;
        if (leftGap <= kCloserGap * rightGap) {
            two = std::array<Segment, 2>{joined(digits[0], digits[1]), digits[2]};
        } else if (rightGap <= kCloserGap * leftGap) {
            two = std::array<Segment, 2>{digits[0], joined(digits[1], digits[2])};
        }
        if (two) {
            if (const std::optional<Answer> answer =
                    readDigits(raster, ink, *two, kSureOfWhole, noDigit)) {
                return *answer;
            }
        }
        // A piece that is no digit alone, beside two that are, is part of
        // one of them: a 9's tail or a 5's top stroke set down apart.
        if (const std::optional<Answer> answer =
                readWithPiece(raster, ink, std::span<const Segment, 3>(digits.data(), 3))) {
            return *answer;
        }
        return unreadable();
    }
    if (const std::optional<Answer> answer =
            readDigits(raster, ink, digits, kSureEnough, noDigit, true)) {
        return *answer;
    }
    // One shape that the network takes for no digit at all may be two
    // digits written touching, when both halves are plainly digits.
    if (digits.size() == 1 && noDigit) {
        if (const std::optional<std::array<Segment, 2>> halves = splitTouching(raster, digits[0])) {
            if (const std::optional<Answer> answer =
                    readDigits(raster, ink, *halves, kSureOfHalves, noDigit)) {
                return *answer;
            }
        }
    }
    // Two shapes that are not both digits may be one digit whose strokes
    // stand apart (most often a 5 whose top stroke was set down beside it),
    // when the whole plainly is one.
    if (digits.size() == 2) {
        const Segment whole = joined(digits[0], digits[1]);
        if (const std::optional<Answer> answer =
                readDigits(raster, ink, std::span(&whole, 1), kSureOfWhole, noDigit)) {
            return *answer;
        }
    }
    return unreadable();
}

std::optional<Answer> Recognizer::readWithPiece(const Raster& raster, const Ink* ink,
                                                std::span<const Segment, 3> shapes) const {
    std::array<std::optional<Answer>, 3> alone;
    std::optional<std::size_t> piece;
    bool noDigit = false;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        alone[i] = readDigits(raster, ink, shapes.subspan(i, 1), kSureOfWhole, noDigit);
        if (!alone[i]) {
            if (piece) {
                return std::nullopt;
            }
            piece = i;
        }
    }
    if (!piece) {
        return std::nullopt;
    }
    // The piece joins its neighbour (in the middle, the nearer one first);
    // the digit left alone was read already.
    const auto joinedAt = [&](std::size_t first) -> std::optional<Answer> {
        const Segment whole = joined(shapes[first], shapes[first + 1]);
        const std::optional<Answer> one =
            readDigits(raster, ink, std::span(&whole, 1), kSureOfWhole, noDigit);
        if (!one) {
            return std::nullopt;
        }
        const Answer& tens = first == 0 ? *one : *alone[0];
        const Answer& ones = first == 0 ? *alone[2] : *one;
        return Answer{Reading::Number,
                      tens.number * 10 + ones.number,
                      2,
                      {tens.confidence[0], ones.confidence[0]}};
    };
    if (*piece == 0 || *piece == 2) {
        return joinedAt(*piece == 0 ? 0 : 1);
    }
    const bool firstNearer = shapes[1].left - shapes[0].right <= shapes[2].left - shapes[1].right;
    if (std::optional<Answer> answer = joinedAt(firstNearer ? 0 : 1)) {
        return answer;
    }
    return joinedAt(firstNearer ? 1 : 0);
}

std::array<float, kClasses> Recognizer::classify(const DigitImage& image, bool lookAgain) const {
    std::array<float, kClasses> p = m_network.classify(image);
    const auto best = std::max_element(p.begin(), p.end());
    const bool noDigit = best - p.begin() == kNotADigit;
    if (lookAgain && *best < (noDigit ? kSureNoDigit : kLookAgain)) {
        for (const int dx : {-1, 1}) {
            const std::array<float, kClasses> again = m_network.classify(shifted(image, dx));
            for (std::size_t c = 0; c < p.size(); ++c) {
                p[c] += again[c];
            }
        }
    }
    p[kNotADigit] *= kNotADigitWeight;
    const float total = std::accumulate(p.begin(), p.end(), 0.0f);
    for (float& v : p) {
        v /= total;
    }
    return p;
}

std::optional<Answer> Recognizer::readDigits(const Raster& raster, const Ink* ink,
                                             std::span<const Segment> digits, float sureEnough,
                                             bool& noDigit, bool lookAgain) const {
    Answer answer{Reading::Number, 0, static_cast<int>(digits.size()), {}};
    for (std::size_t i = 0; i < digits.size() && i < answer.confidence.size(); ++i) {
        const std::array<float, kClasses> p = classify(
            ink ? normaliseDigit(*ink, raster, digits[i]) : normaliseDigit(raster, digits[i]),
            lookAgain);
        const auto best = static_cast<int>(std::max_element(p.begin(), p.end()) - p.begin());
        const float sure = p[static_cast<std::size_t>(best)];
        noDigit = best == kNotADigit;
        if (noDigit || sure < sureEnough) {
            return std::nullopt;
        }
        answer.number = answer.number * 10 + best;
        answer.confidence[i] = sure;
    }
    return answer;
}

}  // namespace horomi::handwriting
