/*
 * Holds the text rules of the integer boxes to a table of edge cases, to an independent reader on
 * random text, and to round trips and steps. The last test pins the values a fresh
 * WorksheetSettings starts with.
 */
#include "commands/worksheet_settings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "commands/tests/reference_reading.h"

namespace horomi {
namespace {

TEST(WorksheetSettings, ReadingRule) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit a
    // 32-bit int before the minus applies. The last text is a full-width digit, which is not one
    // of the ASCII digits the reader accepts.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"3", 3},
        {"+3", 3},
        {"-2", -2},
        {"1.5", 0},
        {"1,5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"  7", 7},
        {"7 ", 0},
        {"-", 0},
        {"+", 0},
        {"+-3", 0},
        {"3-", 0},
        {"1-2", 0},
        {"abc", 0},
        {"0x10", 0},
        {"000000000000042", 42},
        {"-0", 0},
        {"１", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readSpinText(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(WorksheetSettings, ReadingRuleAgreesWithTheStandardParserOnRandomText) {
    std::mt19937 random(20101106);
    // Blanks, signs and digits outweigh the rest so that many strings come close to being numbers.
    // Lengths up to 14 go past the ten digits of the 32-bit limit, so overflow is drawn too.
    const std::string alphabet = " \t+-0123456789.,ae9";
    std::uniform_int_distribution<std::size_t> length(0, 14);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int n = 0; n < 200000; ++n) {
        std::string text(length(random), ' ');
        for (char& c : text) c = alphabet[pick(random)];
        ASSERT_EQ(readSpinText(text), referenceRead(text)) << '"' << text << '"';
    }
}

TEST(WorksheetSettings, WritingAndSteppingRules) {
    EXPECT_EQ(writeSpinText(-7), "-7");
    EXPECT_EQ(readSpinText(writeSpinText(-7)), -7);
    EXPECT_EQ(readSpinText(writeSpinText(5000)), 5000);

    struct Case {
        const char* text;
        std::int32_t delta;
        const char* result;
    };
    // Unreadable text counts as 0, so a step up from it gives "1". At either end of the range the
    // step leaves the number where it is.
    const Case steps[] = {
        {"1", 1, "2"},
        {"0", -1, "-1"},
        {"not a number", 1, "1"},
        {"not a number", -1, "-1"},
        {"2147483647", 1, "2147483647"},
        {"-2147483648", -1, "-2147483648"},
        {"  +41", 1, "42"},
    };
    for (const Case& c : steps) {
        EXPECT_EQ(stepSpinText(c.text, c.delta), c.result) << c.text << " " << c.delta;
    }
}

TEST(WorksheetSettings, InitialValues) {
    const WorksheetSettings settings;
    EXPECT_EQ(settings.rows, 10);
    EXPECT_EQ(settings.columns, 3);
    EXPECT_EQ(settings.mixSizeIndex, 1);
}

}  // namespace
}  // namespace horomi
