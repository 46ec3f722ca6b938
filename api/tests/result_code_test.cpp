/*
 * Checks the text code that carries a pupil's result, from a marked sheet to the code and back.
 * resultOf presses a button, writes a fixed pattern of answers and packs them with resultOfSheet;
 * resultCode turns that into letters, and parseResultCode must give back an equal result or a
 * reason for refusing. Around that round trip the tests cover links, QR codes, code length,
 * damaged text, fields out of range and the day numbers stored in a result.
 */
#include "api/result_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/papers.h"
#include "api/qr_code.h"
#include "api/workbook.h"
#include "commands/testing/button_lookup.h"
#include "printing/glyph_set.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

using Kind = WrittenAnswer::Kind;

// One glyph set shared by the tests here, built on the first call and kept until the program ends.
const GlyphSet& glyphs() {
    static const GlyphSet set;
    return set;
}

// A result of a real sheet of the button: every answer kind, right answers
// and wrong ones.
PupilResult resultOf(std::string_view button, std::int32_t seat = 7) {
    ScriptedSeeds seeds;
    Workbook workbook(seeds, glyphs());
    const std::size_t index = buttonIndex(button);
    const PracticePress press = pressForPractice(workbook, index, "1", kPapers[0]);
    const PracticeSheet& sheet = press.sheets.at(0);
    std::vector<WrittenAnswer> answers;
    for (std::size_t i = 0; i < sheet.problems.size(); ++i) {
        const std::int32_t right = sheet.problems[i].answer;
        // The pattern repeats every five problems: the first and fifth are right, the second is a
        // wrong number, the third empty, the fourth unreadable. The count of right answers in the
        // round-trip test relies on this pattern.
        switch (i % 5) {
            case 1:
                // One more than the right answer is wrong, but after 99 it would be 100, which a
                // result cannot hold, so 99 turns into 0.
                answers.push_back({Kind::Number, right == 99 ? 0 : right + 1});
                break;
            case 2:
                answers.push_back({Kind::Empty, 0});
                break;
            case 3:
                answers.push_back({Kind::Unreadable, 0});
                break;
            default:
                answers.push_back({Kind::Number, right});
        }
    }
    const std::optional<PupilResult> result =
        resultOfSheet(sheet, answers, static_cast<std::int32_t>(index), seat, 192'400,
                      dayOfDate(2025, 6, 12).value());
    // A refusal is reported here, and value_or then returns an empty result, so the caller goes on
    // without an exception from an empty optional.
    EXPECT_TRUE(result.has_value());
    return result.value_or(PupilResult{});
}

TEST(ResultCode, ComesBackExactlyFromEveryForm) {
    for (const char* button : {"BitBtn4", "BitBtn22", "BitBtn25", "BitBtn29", "BitBtn44"}) {
        SCOPED_TRACE(button);
        const PupilResult result = resultOf(button, 45);
        const std::string code = resultCode(result);
        // The alphabet has 32 letters: the ten digits and A to Z without I, L, O and U.
        ASSERT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos);
        std::string lower = groupedResultCode(code);
        for (char& c : lower) {
            // tolower is undefined for negative values, and char may be signed, hence the step
            // through unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The plain code, the grouped one and the grouped one in lower case must all read as the
        // same result, so a code copied by hand need not match in case or grouping.
        for (const std::string& form : {code, groupedResultCode(code), lower}) {
            const ParsedResult parsed = parseResultCode(form);
            ASSERT_TRUE(parsed.result.has_value()) << form;
            EXPECT_EQ(*parsed.result, result);
        }
        const std::string link = resultLink(result);
        // The code comes back as a string_view, so the link is kept in a named variable for as
        // long as it is read.
        const std::optional<std::string_view> linked = codeOfResultLink(link);
        ASSERT_TRUE(linked.has_value());
        EXPECT_EQ(*linked, code);
        const SheetMarks marks = parseResultCode(code).result->marks();
        EXPECT_EQ(marks.total, static_cast<std::int32_t>(result.problems().size()));
        // Adds up the first and the fifth of every five problems, the two that resultOf answers
        // correctly. For 20 problems that is 4 + 4 = 8; for 22 it would be 5 + 4 = 9, since
        // problem 21 starts a new round.
        EXPECT_EQ(marks.right, (marks.total + 4) / 5 + (marks.total + 0) / 5);
    }
}

TEST(ResultCode, AnEightyProblemSheetStaysSmall) {
    // 80 problems of which three in five are wrong, empty or unreadable (a
    // right answer costs a bit, any other eight): the code of a mixed sheet,
    // whose problems come from every family, against a sheet of one button.
    EXPECT_LE(resultCode(resultOf("BitBtn29")).size(), 280U);
    EXPECT_LE(resultCode(resultOf("BitBtn4")).size(), 85U);
}

TEST(ResultCode, TheLargestSheetsCodeFitsAQrCodeAndALongerTextNone) {
    // Level M holds 20 letters in version 1, 3391 in version 40; a version
    // is 4 modules wider than the one before, from 21.
    const std::string code = resultCode(resultOf("BitBtn29"));
    const QrModules qr = qrCodeOf(code);
    EXPECT_GT(qr.version, 1);
    // Each version adds 4 modules a side: 17 + 4 = 21 for version 1 and 17 + 160 = 177 for version
    // 40. The dark list has one entry for each module of that square.
    EXPECT_EQ(qr.size, 17 + 4 * qr.version);
    EXPECT_EQ(qr.dark.size(), static_cast<std::size_t>(qr.size * qr.size));
    // These three texts sit on the edges: 20 letters just fill version 1, 3391 just fill version
    // 40, and one letter more throws.
    EXPECT_EQ(qrCodeOf("ABCDEFGHIJKLMNOPQRST").version, 1);
    EXPECT_EQ(qrCodeOf(std::string(3391, 'A')).version, 40);
    EXPECT_THROW(qrCodeOf(std::string(3392, 'A')), std::length_error);
}

TEST(ResultCode, KeepsBlankSlotsAndTheRest) {
    PupilResult result = resultOf("BitBtn4");
    result.slots.at(3) = {};
    // Answers are kept one for each problem, not for each slot, so blanking slot 3 means its
    // answer must go too. Otherwise every later answer would belong to the wrong problem.
    result.answers.erase(result.answers.begin() + 3);
    result.button = kNoButton;
    result.seconds = kLongestSeconds;
    // kDayLimit is itself out of range, so this is the last day a code can hold. The button and
    // the time are set to their special or largest values as well.
    result.day = kDayLimit - 1;
    const ParsedResult parsed = parseResultCode(resultCode(result));
    ASSERT_TRUE(parsed.result.has_value());
    EXPECT_EQ(*parsed.result, result);
}

TEST(ResultCode, RefusesEveryDamagedOrForeignText) {
    const std::string code = resultCode(resultOf("BitBtn13"));
    // Every letter changed to every other: the checksum or a field catches it.
    for (std::size_t at = 0; at < code.size(); ++at) {
        for (const char c : std::string_view("0123456789ABCDEFGHJKMNPQRSTVWXYZ")) {
            // Putting the same letter back would leave the code good, so it is skipped and 31
            // changes are tried at each place.
            if (c == code[at]) {
                continue;
            }
            std::string damaged = code;
            damaged[at] = c;
            const ParsedResult parsed = parseResultCode(damaged);
            ASSERT_FALSE(parsed.result.has_value()) << damaged;
        }
    }
    // The two refusals differ: NotACode is for text with foreign letters, or too long or too short
    // to be a code at all; Damaged is for text of the right letters and a possible length whose
    // contents do not hold. So U after a good code gives NotACode, while an extra 0 gives Damaged
    // and is not ignored as padding.
    const struct {
        std::string text;
        CodeRefusal refusal;
    } kCases[] = {
        {"", CodeRefusal::NotACode},
        {"https://example.org/", CodeRefusal::NotACode},
        {"ホロミ", CodeRefusal::NotACode},
        {code + "U", CodeRefusal::NotACode},
        {std::string(kLongestCodeText + 1, '0'), CodeRefusal::NotACode},
        {code.substr(0, 8), CodeRefusal::NotACode},
        {code.substr(0, code.size() - 1), CodeRefusal::Damaged},
        {code + "0", CodeRefusal::Damaged},
        {code + "00", CodeRefusal::Damaged},
        {code.substr(1), CodeRefusal::Damaged},
        {std::string(40, '0'), CodeRefusal::Damaged},
    };
    for (const auto& [text, refusal] : kCases) {
        const ParsedResult parsed = parseResultCode(text);
        EXPECT_FALSE(parsed.result.has_value()) << text;
        EXPECT_EQ(parsed.refusal, refusal) << text;
    }
}

TEST(ResultCode, RefusesFieldsOutOfRangeUnderAGoodChecksum) {
    // resultCode writes whatever it is given: each of these has a sound
    // checksum over contents the parser must refuse.
    const std::vector<std::function<void(PupilResult&)>> kChanges = {
        [](PupilResult& r) { r.seat = 0; },
        [](PupilResult& r) { r.seat = kLargestSeat + 1; },
        [](PupilResult& r) { r.button = static_cast<std::int32_t>(kButtonCount); },
        [](PupilResult& r) { r.rows = 11; },
        [](PupilResult& r) { r.columns = 0; },
        [](PupilResult& r) { r.slots.back() = {}; },  // a blank last slot
        [](PupilResult& r) { r.slots.at(0) = {5, CodeMinus, 9, CodeMinus, 9, CodeEquals, 0}; },
        [](PupilResult& r) {
            // One slot more than the grid has places, filled with a copy of the first problem so
            // that the extra slot is not a blank.
            r.slots.resize(static_cast<std::size_t>(r.rows * r.columns) + 1, r.slots.at(0));
        },
    };
    for (std::size_t i = 0; i < kChanges.size(); ++i) {
        // Every change starts from a new result, so each refusal comes from one change and not
        // from those before it.
        PupilResult result = resultOf("BitBtn4");
        kChanges[i](result);
        // Some changes add or remove problems. The answers are brought to the same number, so that
        // the refusal is due to the changed field and not to answers that no longer match the
        // problems.
        result.answers.resize(result.problems().size());
        const ParsedResult parsed = parseResultCode(resultCode(result));
        EXPECT_FALSE(parsed.result.has_value()) << i;
        EXPECT_EQ(parsed.refusal, CodeRefusal::Damaged) << i;
    }
}

TEST(ResultCode, MakesNoCodeOfWhatItCannotHold) {
    ScriptedSeeds seeds;
    Workbook workbook(seeds, glyphs());
    const PracticeSheet sheet =
        pressForPractice(workbook, buttonIndex("BitBtn4"), "1", kPapers[0]).sheets.at(0);
    // Default answers, one for each problem; the count has to match, but nothing needs to be
    // written.
    const std::vector<WrittenAnswer> answers(sheet.problems.size());
    const std::int32_t day = dayOfDate(2025, 6, 12).value();
    // The accepted case comes first, and the refusals below vary it: seats run from 1 to 45, so 0
    // and 46 fail, and so do button 46 and a day before the first.
    EXPECT_TRUE(resultOfSheet(sheet, answers, kNoButton, 1, 0, day).has_value());
    EXPECT_FALSE(resultOfSheet(sheet, answers, 3, 0, 0, day).has_value());
    EXPECT_FALSE(resultOfSheet(sheet, answers, 3, 46, 0, day).has_value());
    EXPECT_FALSE(resultOfSheet(sheet, answers, 46, 1, 0, day).has_value());
    EXPECT_FALSE(resultOfSheet(sheet, answers, 3, 1, 0, -1).has_value());
    // Passes just the first three answers of the sheet, which is refused because every problem
    // needs one.
    EXPECT_FALSE(resultOfSheet(sheet, {answers.data(), 3}, 3, 1, 0, day).has_value());
    std::vector<WrittenAnswer> tooLarge = answers;
    // 100 is the first number past two digits, the most a written answer may have.
    tooLarge[0] = {Kind::Number, 100};
    EXPECT_FALSE(resultOfSheet(sheet, tooLarge, 3, 1, 0, day).has_value());
    // A time past the longest is kept as the longest, a negative one as none.
    EXPECT_EQ(resultOfSheet(sheet, answers, 3, 1, 1'000'000'000, day)->seconds, kLongestSeconds);
    EXPECT_EQ(resultOfSheet(sheet, answers, 3, 1, -5, day)->seconds, 0);
}

TEST(ResultCode, CountsDaysOfTheCalendar) {
    // Days count from 1 January 2024 as day 0. January and the leap February make 31 + 29 = 60
    // days, so 1 March is day 60, and the 366 days of 2024 put 1 January 2025 at 366.
    EXPECT_EQ(dayOfDate(2024, 1, 1), 0);
    EXPECT_EQ(dayOfDate(2024, 3, 1), 60);  // 2024 is a leap year
    EXPECT_EQ(dayOfDate(2025, 1, 1), 366);
    EXPECT_FALSE(dayOfDate(2023, 12, 31).has_value());
    EXPECT_FALSE(dayOfDate(2025, 2, 29).has_value());
    EXPECT_FALSE(dayOfDate(2025, 13, 1).has_value());
    EXPECT_FALSE(dayOfDate(2068, 12, 31).has_value());
    // The days are picked around the joins of the calendar: 59 is 29 February 2024 and 60 the day
    // after, 365 is 31 December 2024 and 366 the new year. The last one is the end of the range.
    for (std::int32_t day : {0, 59, 60, 365, 366, 1000, kDayLimit - 1}) {
        const CalendarDate date = dateOfDay(day);
        EXPECT_EQ(dayOfDate(date.year, date.month, date.day), day);
    }
}

TEST(ResultCode, ReadsOnlyItsOwnLinks) {
    // Only the prefix is looked at, not the code behind it: ABC is far too short to be a code and
    // still comes back. Whether it is one is left to parseResultCode.
    EXPECT_EQ(codeOfResultLink("#result/ABC"), "ABC");
    EXPECT_FALSE(codeOfResultLink("#practice/混合-20").has_value());
    EXPECT_FALSE(codeOfResultLink("result/ABC").has_value());
}

}  // namespace
}  // namespace horomi
