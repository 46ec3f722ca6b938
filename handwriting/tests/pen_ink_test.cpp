// The recogniser on real pen ink and on the forms first-graders write: the
// pen digits of writers a network never trained on (the network trained
// with them left out), alone and as the answers 10..20; each form large,
// small, slanted and partly over the area's edge, and beside another.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "handwriting/recognizer.h"
#include "handwriting/testing/forms.h"
#include "handwriting/testing/pen_digits.h"
#include "handwriting/testing/pen_trials.h"

namespace horomi::handwriting {
namespace {

using testing::AnswerPlacement;
using testing::DigitForm;
using testing::kLargestInArea;
using testing::PenDigit;

#ifdef HOROMI_HANDWRITING_STRIDE
constexpr int kPenStride = HOROMI_HANDWRITING_STRIDE;
#else
constexpr int kPenStride = 1;
#endif

// The largest and the smallest answer areas of the practice view.
constexpr std::array<testing::AreaSize, 2> kAreas{{{1200, 1016}, {520, 380}}};

std::string joinedMisses(const std::vector<std::string>& misses) {
    std::string out;
    for (const std::string& miss : misses) {
        out += miss + "; ";
    }
    return out;
}

// The writers the networks of writers-30-39 never saw, the hardest tenth
// for it: a 1 with a long flag, a 7 crossed, a 0 slashed.
std::vector<std::byte> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<std::byte> bytes;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        bytes.push_back(static_cast<std::byte>(*it));
    }
    return bytes;
}

TEST(PenInk, WritersLeftOutOfTrainingReadAsWellAsRequired) {
    const Recognizer recognizer(fileBytes(HOROMI_HELDOUT_FOLD ".hrd"),
                                fileBytes(HOROMI_HELDOUT_FOLD ".hrp"));
    // Under the sanitizers, each digit once and each number once.
    const testing::PenTrials trials = testing::penTrials(
        recognizer, 30, 40, kAreas, kPenStride > 1 ? 1 : 2, kPenStride > 1 ? 1 : 4, 11);
    // Floors a little below what the networks read (97.5 % and 93.9 %); the
    // benchmark gives every tenth of the writers.
    EXPECT_GE(trials.singles.percent(), 96.0) << joinedMisses(trials.misread);
    EXPECT_GE(trials.pairs.percent(), 92.0) << joinedMisses(trials.misread);
    RecordProperty("singles", std::to_string(trials.singles.percent()));
    RecordProperty("pairs", std::to_string(trials.pairs.percent()));
}

struct Placement {
    const char* name;
    AnswerPlacement placement;
};

AnswerPlacement placed(float height, float slant, float left = -1) {
    AnswerPlacement p;
    p.areaWidth = 800;
    p.areaHeight = 700;
    p.height = height;
    p.slant = slant;
    p.left = left;
    return p;
}

const Placement kPlacements[] = {
    {"large", placed(0.9f, 0.0f)},
    {"small", placed(0.4f, 0.0f)},
    {"slanted right", placed(0.7f, 0.26f)},
    {"slanted left", placed(0.7f, -0.26f)},
    // The ink starts at 85 % of the area's width: most of it lies past the
    // right edge, as the page keeps a stroke that leaves the area.
    {"partly over the edge", placed(0.7f, 0.0f, 0.85f)},
};

TEST(FirstGradeForms, EachFormReadsAsItsDigitWhereverItIsWritten) {
    const Recognizer recognizer;
    for (const DigitForm& form : testing::digitForms()) {
        const PenDigit digit{form.digit, 0, form.strokes};
        const PenDigit* one[] = {&digit};
        for (const Placement& p : kPlacements) {
            const Answer answer =
                recognizer.read(testing::writtenAnswer(one, p.placement), kLargestInArea);
            EXPECT_EQ(testing::readAs(answer), std::to_string(form.digit))
                << form.name << ", " << p.name;
        }
    }
}

// Each form after a 1 (both forms of it), touching, overlapping a little and
// a digit's width apart: the answers 10..19. Two 1s that touch are one bar
// gone over twice, and stand apart.
TEST(FirstGradeForms, TwoDigitsReadWhetherTheyTouchOverlapOrStandApart) {
    const Recognizer recognizer;
    std::vector<const DigitForm*> ones;
    for (const DigitForm& form : testing::digitForms()) {
        if (form.digit == 1) {
            ones.push_back(&form);
        }
    }
    ASSERT_EQ(ones.size(), 2u);
    for (const DigitForm* tens : ones) {
        const PenDigit first{1, 0, tens->strokes};
        for (const DigitForm& form : testing::digitForms()) {
            const PenDigit second{form.digit, 0, form.strokes};
            const PenDigit* two[] = {&first, &second};
            for (const float gap : {-0.1f, 0.0f, 0.3f, 1.0f}) {
                if (form.digit == 1 && gap < 0.5f) {
                    continue;
                }
                AnswerPlacement p = placed(0.6f, 0.0f);
                p.areaWidth = 1200;
                p.areaHeight = 1016;
                p.gap = gap;
                const Answer answer =
                    recognizer.read(testing::writtenAnswer(two, p), kLargestInArea);
                EXPECT_EQ(testing::readAs(answer), std::to_string(10 + form.digit))
                    << tens->name << " and " << form.name << ", gap " << gap;
            }
        }
    }
}

// A bar gone over twice is a 1; two bars side by side are 11; a long flag
// does not make a 1 a 7; a number beyond the largest the area holds is
// still read as written when it is plain, so that a wrong answer is never
// taken for another.
TEST(FirstGradeForms, BarsFlagsAndNumbersBeyondTheAreasLargest) {
    const Recognizer recognizer;
    const PenDigit twice{1, 0, {{{0.0f, 0.0f}, {0.0f, 1.0f}}, {{0.03f, 0.02f}, {0.02f, 0.98f}}}};
    const PenDigit bar{1, 0, {{{0.0f, 0.0f}, {0.0f, 1.0f}}}};
    const DigitForm* seven = nullptr;
    const DigitForm* threeForm = nullptr;
    for (const DigitForm& form : testing::digitForms()) {
        if (form.name == std::string_view("7")) {
            seven = &form;
        } else if (form.name == std::string_view("3")) {
            threeForm = &form;
        }
    }
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(threeForm, nullptr);
    const PenDigit plainSeven{7, 0, seven->strokes};
    const PenDigit longFlag{1, 0, {{{-0.3f, 0.36f}, {0.3f, 0.0f}, {0.26f, 1.0f}}}};
    const PenDigit risingSeven{7, 0, {{{0.0f, 0.1f}, {0.68f, 0.0f}, {0.25f, 1.0f}}}};
    const PenDigit three{3, 0, threeForm->strokes};
    struct Case {
        const char* name;
        std::vector<const PenDigit*> digits;
        float gap;
        int number;
    };
    const Case cases[] = {
        {"a bar gone over twice", {&twice}, 0.0f, 1},
        {"two bars close", {&bar, &bar}, 0.5f, 11},
        {"two bars apart", {&bar, &bar}, 1.5f, 11},
        {"77, beyond 20", {&plainSeven, &plainSeven}, 0.3f, 77},
        {"71, beyond 20", {&plainSeven, &bar}, 0.3f, 71},
        // A quick hand's 1 whose flag reaches far down to the left is no 7,
        // alone or as tens; a 7 whose top rises a little stays a 7.
        {"a 1 with a long flag", {&longFlag}, 0.0f, 1},
        {"13 with a long-flagged 1", {&longFlag, &three}, 0.3f, 13},
        {"a 7 whose top rises", {&risingSeven}, 0.0f, 7},
        {"17 with a long-flagged 1", {&longFlag, &risingSeven}, 0.3f, 17},
    };
    for (const Case& c : cases) {
        AnswerPlacement p = placed(0.7f, 0.0f);
        p.gap = c.gap;
        const Answer answer = recognizer.read(testing::writtenAnswer(c.digits, p), kLargestInArea);
        EXPECT_EQ(testing::readAs(answer), std::to_string(c.number)) << c.name;
    }
}

}  // namespace
}  // namespace horomi::handwriting
