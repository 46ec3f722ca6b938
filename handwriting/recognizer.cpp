#include "handwriting/recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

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

// Two digits are read only when the network is at least this sure of both
// together.
constexpr float kSureOfBoth = 0.5f;
// ... and surer than of the whole ink as one digit, which counts for this
// part of what the network says when the two stand apart (overlapping by at
// most a fifth of the taller one's height): a pupil's 1 beside a 0 is more
// likely a 10 than a 0 with a stray stroke.
constexpr float kWholeBesideApart = 0.5f;
constexpr double kApart = 0.2;
// A reading of two digits above the largest number the area can hold
// counts for this part of what the network says: a 1 whose flag is long
// looks like a 7, and a pupil who writes 17 is far likelier than one who
// writes 77 where every answer is below 21.
constexpr float kBeyondLargest = 0.02f;

// How much the path network counts beside the ink's: its probabilities are
// raised to this power before they are multiplied in.
constexpr float kPathWeight = 0.25f;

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

Recognizer::Recognizer() : m_network(embeddedModel()), m_paths(embeddedPathModel()) {}

Recognizer::Recognizer(std::span<const std::byte> model, std::span<const std::byte> paths)
    : m_network(model), m_paths(paths) {}

Answer Recognizer::read(const Ink& ink, int largest) const {
    const std::size_t points = finitePointCount(ink);
    if (points == 0) {
        return Answer{};
    }
    if (ink.strokeSizes.size() > kMaxStrokes || points > kMaxPoints || isSpeck(ink)) {
        return unreadable();
    }
    if (const std::optional<Answer> answer = readStrokes(ink, largest)) {
        return *answer;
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

std::optional<Answer> Recognizer::readStrokes(const Ink& ink, int largest) const {
    if (ink.strokeSizes.size() > kMaxPartedStrokes) {
        return std::nullopt;
    }
    const std::vector<Parting> ways = partings(ink);
    // The network's reading of some strokes drawn on their own, once each.
    struct PartReading {
        std::uint64_t strokes;
        std::array<float, kClasses> p;
    };
    std::vector<PartReading> readings;
    const auto readPart = [&](std::uint64_t strokes) {
        for (const PartReading& r : readings) {
            if (r.strokes == strokes) {
                return r.p;
            }
        }
        // All the strokes are the ink itself: no copy of it.
        const std::array<float, kClasses> p =
            strokes == kAllStrokes ? classifyStrokes(ink) : classifyStrokes(partOf(ink, strokes));
        readings.push_back({strokes, p});
        return p;
    };
    const auto bestDigit = [](const std::array<float, kClasses>& p) {
        return static_cast<int>(std::max_element(p.begin(), p.end()) - p.begin());
    };

    const std::array<float, kClasses> whole = readPart(kAllStrokes);
    const int wholeDigit = bestDigit(whole);
    const float wholeSure =
        wholeDigit == kNotADigit ? 0.0f : whole[static_cast<std::size_t>(wholeDigit)];

    std::optional<Answer> best;
    float bestSure = 0;
    for (const Parting& way : ways) {
        const std::array<float, kClasses> tens = readPart(way.first);
        if (tens[kNotADigit] >= 1.0f - kSureOfBoth) {
            continue;
        }
        const std::array<float, kClasses> ones = readPart(way.second);
        // The likeliest number the two digits make, numbers beyond the
        // largest weighed down, and how sure the network is of it: of all
        // the numbers the two may be, as likely as it is, and both digits.
        std::array<float, 100> weight{};
        float total = 0;
        float tensDigit = 0;
        float onesDigit = 0;
        int number = 0;
        for (int t = 0; t < kNotADigit; ++t) {
            tensDigit += tens[static_cast<std::size_t>(t)];
            onesDigit += ones[static_cast<std::size_t>(t)];
            for (int o = 0; o < kNotADigit; ++o) {
                const int n = t * 10 + o;
                const float w = tens[static_cast<std::size_t>(t)] *
                                ones[static_cast<std::size_t>(o)] *
                                (n > largest ? kBeyondLargest : 1.0f);
                weight[static_cast<std::size_t>(n)] = w;
                total += w;
                if (w > weight[static_cast<std::size_t>(number)]) {
                    number = n;
                }
            }
        }
        if (total <= 0) {
            continue;
        }
        const float both = weight[static_cast<std::size_t>(number)] / total * tensDigit * onesDigit;
        // Against the whole as one digit, the number counts as likely as
        // the network finds it, weighed down beyond the largest.
        const float rival = wholeSure * (way.overlap <= kApart ? kWholeBesideApart : 1.0f);
        if (both < kSureOfBoth || weight[static_cast<std::size_t>(number)] <= rival ||
            both <= bestSure) {
            continue;
        }
        bestSure = both;
        best = Answer{Reading::Number,
                      number,
                      2,
                      {tens[static_cast<std::size_t>(number / 10)],
                       ones[static_cast<std::size_t>(number % 10)]}};
    }
    if (best) {
        return best;
    }
    if (wholeSure >= kSureEnough) {
        return Answer{Reading::Number, wholeDigit, 1, {wholeSure, 0.0f}};
    }
    return std::nullopt;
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

std::array<float, kClasses> Recognizer::classifyStrokes(const Ink& part) const {
    std::array<float, kClasses> p{};
    p[kNotADigit] = 1.0f;
    const std::optional<Raster> raster = rasterise(part);
    if (!raster) {
        return p;
    }
    p = classify(normaliseDigit(*raster, Segment{0, raster->width, 0, raster->height}), true);
    // Each digit as likely as both networks find it together; "not a
    // digit" as the ink's network says.
    const std::array<float, kPathClasses> path = m_paths.classify(penPath(part));
    float digits = 0;
    float both = 0;
    for (std::size_t d = 0; d < path.size(); ++d) {
        digits += p[d];
        p[d] *= std::pow(path[d], kPathWeight);
        both += p[d];
    }
    if (both > 0) {
        for (std::size_t d = 0; d < path.size(); ++d) {
            p[d] *= digits / both;
        }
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
