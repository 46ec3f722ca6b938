// The recogniser on MNIST test digits, whose writers trained nothing, as
// bitmaps and as pen strokes traced from them, alone and in pairs, and on
// ink that is no number.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "handwriting/recognizer.h"
#include "handwriting/testing/heldout_digits.h"
#include "handwriting/testing/pen_trials.h"
#include "handwriting/testing/scribbles.h"
#include "handwriting/testing/trace.h"

namespace horomi::handwriting {
namespace {

using testing::HeldoutDigit;
using testing::heldoutDigits;

struct AccuracyCase {
    std::string name;
    // At least this part of the answers must be read right.
    double least;
    // Reads the i-th answer and says whether it was right; false past the end.
    std::function<bool(const Recognizer&, std::size_t, bool&)> readRight;
};

void PrintTo(const AccuracyCase& accuracy, std::ostream* out) { *out << accuracy.name; }

const std::vector<HeldoutDigit>& digits() { return heldoutDigits(); }

bool isNumber(const Answer& answer, int number) {
    return answer.reading == Reading::Number && answer.number == number;
}

const AccuracyCase kCases[] = {
    // Trained on real pen ink as well, the network reads MNIST's bitmaps a
    // little less well than one that learnt MNIST alone (99.0 %).
    {"BitmapDigits", 0.985,
     [](const Recognizer& r, std::size_t i, bool& right) {
         if (i >= digits().size()) return false;
         right = isNumber(r.readRaster(digits()[i].image), digits()[i].label);
         return true;
     }},
    // Strokes traced from a bitmap lose some of the digit's shape, and the
    // tracing goes its own way, as no pen does: the networks read fewer of
    // them right than of the bitmaps, and these floors hold them where they
    // stand.
    {"StrokeDigits", 0.975,
     [](const Recognizer& r, std::size_t i, bool& right) {
         if (i >= digits().size()) return false;
         right = isNumber(r.read(testing::writtenDigit(digits()[i].image), testing::kLargestInArea),
                          digits()[i].label);
         return true;
     }},
    // Each digit once as tens, once as ones: digit i beside digit i + 1000.
    {"BitmapPairs", 0.98,
     [](const Recognizer& r, std::size_t i, bool& right) {
         if (i >= digits().size() / 2) return false;
         const HeldoutDigit& tens = digits()[i];
         const HeldoutDigit& ones = digits()[i + digits().size() / 2];
         right = isNumber(r.readRaster(testing::sideBySide(tens.image, ones.image, 3)),
                          tens.label * 10 + ones.label);
         return true;
     }},
    {"StrokePairs", 0.97,
     [](const Recognizer& r, std::size_t i, bool& right) {
         if (i >= digits().size() / 2) return false;
         const HeldoutDigit& tens = digits()[i];
         const HeldoutDigit& ones = digits()[i + digits().size() / 2];
         right = isNumber(r.read(testing::writtenPair(tens.image, ones.image)),
                          tens.label * 10 + ones.label);
         return true;
     }},
    // These 450 read 93.8 % unreadable, the benchmark's 2,700 92.5 %.
    {"Scribbles", 0.93,
     [](const Recognizer& r, std::size_t i, bool& right) {
         static const std::vector<testing::Scribble> scribbles = testing::scribbles(7, 450);
         if (i >= scribbles.size()) return false;
         right = r.read(scribbles[i].ink).reading == Reading::Unreadable;
         return true;
     }},
};

#ifdef HOROMI_HANDWRITING_STRIDE
constexpr std::size_t kStride = HOROMI_HANDWRITING_STRIDE;
#else
constexpr std::size_t kStride = 1;
#endif

class Accuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(Accuracy, ReadsHeldOutInkAsWellAsRequired) {
    const Recognizer recognizer;
    std::size_t total = 0;
    std::size_t right = 0;
    for (bool ok = false; GetParam().readRight(recognizer, total * kStride, ok); ++total) {
        right += ok;
    }
    ASSERT_GT(total, 0u);
    const double part = static_cast<double>(right) / static_cast<double>(total);
    // A tenth of the answers strays further from the whole's figure.
    const double least = GetParam().least - (kStride > 1 ? 0.04 : 0.0);
    EXPECT_GE(part, least) << right << " of " << total << " read right";
    RecordProperty("right", std::to_string(right) + "/" + std::to_string(total));
}

INSTANTIATE_TEST_SUITE_P(HeldOut, Accuracy, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace horomi::handwriting
