/*
 * Runs tables of texts through the functions behind a sheet-count box: normalising, reading as a
 * number, stepping up or down, and accepting single typed characters. Each read row feeds one text
 * to both normalizeCountText and readSheetCount, so the two results are fixed side by side. In
 * these rows a text that is not a whole number within 32 bits reads as 0, while its normalised
 * form keeps the characters that have no narrow counterpart.
 */
#include "api/count_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "printing/testing/case_names.h"

namespace horomi {
namespace {

struct ReadCase {
    const char* name;
    std::string_view text;
    std::string_view normalized;
    std::int32_t count;
};

// The limits are exact: 2147483648 is one past the largest 32-bit value and reads as 0, while the
// same digits after a minus are INT32_MIN and still read. The cut digit is written as two literals
// because a 5 right after \xBC would be taken as part of the hex escape.
const ReadCase kReadCases[] = {
    {"plain digits", "12", "12", 12},
    {"full-width digits", "１２", "12", 12},
    {"full-width plus", "＋５", "+5", 5},
    {"full-width minus", "－３", "-3", -3},
    {"minus sign", "\u22124", "-4", -4},
    {"mixed widths", "1０", "10", 10},
    {"leading blanks", "  7", "  7", 7},
    {"empty", "", "", 0},
    {"letters", "abc", "abc", 0},
    {"full-width digit then a letter", "１a", "1a", 0},
    {"decimal point", "3.5", "3.5", 0},
    {"full-width decimal point stays", "３．５", "3．5", 0},
    {"lone sign", "－", "-", 0},
    {"two signs", "+-1", "+-1", 0},
    {"largest count", "2147483647", "2147483647", 2147483647},
    {"past the largest", "2147483648", "2147483648", 0},
    {"smallest count", "－2147483648", "-2147483648", INT32_MIN},
    {"other Japanese text kept", "あ１", "あ1", 0},
    {"broken UTF-8 kept byte for byte", "\xEF\xBC", "\xEF\xBC", 0},
    {"a cut full-width digit before a digit",
     "\xEF\xBC"
     "5",
     "\xEF\xBC"
     "5",
     0},
};

class CountTextRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CountTextRead, NormalisesAndReadsAsTheDesktopBox) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(normalizeCountText(c.text), c.normalized);
    EXPECT_EQ(readSheetCount(c.text), c.count);
}

INSTANTIATE_TEST_SUITE_P(Texts, CountTextRead, ::testing::ValuesIn(kReadCases), NamedByRow{});

struct StepCase {
    const char* name;
    std::string_view text;
    std::int32_t delta;
    std::string_view stepped;
};

// Stepping stays at the limits, where reading a text past them gives 0.
const StepCase kStepCases[] = {
    {"up", "9", 1, "10"},
    {"down below zero", "0", -1, "-1"},
    {"full-width up", "９", 1, "10"},
    {"junk reads as zero", "abc", 1, "1"},
    {"stops at the largest", "2147483647", 1, "2147483647"},
    {"stops at the smallest", "-2147483648", -1, "-2147483648"},
};

class CountTextStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(CountTextStep, StepsAsTheDesktopBox) {
    const StepCase& c = GetParam();
    EXPECT_EQ(stepCountText(c.text, c.delta), c.stepped);
}

INSTANTIATE_TEST_SUITE_P(Texts, CountTextStep, ::testing::ValuesIn(kStepCases), NamedByRow{});

// Acceptance is per character and looser than reading: a point is accepted although "3.5" reads as
// 0. It is also stricter in one place, refusing a blank although "  7" reads as 7.
TEST(CountTextAccepts, TakesDigitsSignsAndThePointInEitherWidth) {
    struct Row {
        const char* name;
        char16_t c;
        bool accepted;
    };
    const Row rows[] = {
        {"a digit", u'7', true},
        {"a full-width digit", u'９', true},
        {"a plus", u'+', true},
        {"a full-width minus", u'－', true},
        {"the minus sign", u'\u2212', true},
        {"a decimal point", u'.', true},
        {"a full-width point is not one", u'．', false},
        {"a letter", u'a', false},
        {"a blank", u' ', false},
        {"a kana", u'あ', false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(countTextAccepts(row.c), row.accepted) << row.name;
    }
}

}  // namespace
}  // namespace horomi
