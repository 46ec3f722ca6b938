#include "api/class_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/papers.h"
#include "api/workbook.h"
#include "commands/testing/button_lookup.h"
#include "messages/class_words.h"
#include "printing/error.h"
#include "printing/glyph_set.h"
#include "problems/mixed_worksheet.h"
#include "problems/splitmix64_seeds.h"

namespace horomi {
namespace {

using Kind = WrittenAnswer::Kind;

const GlyphSet& classGlyphs() {
    static const GlyphSet set;
    return set;
}

// The result of the pupil at seat who solved a sheet of the button (each
// tablet shuffles its own: the seed) and got the first `wrong` problems wrong.
PupilResult pupil(std::int32_t seat, std::string_view button, std::uint64_t seed, std::size_t wrong,
                  std::int32_t day = 500) {
    Splitmix64Seeds seeds(seed);
    Workbook workbook(seeds, classGlyphs());
    const std::int32_t index = static_cast<std::int32_t>(buttonIndex(button));
    const PracticeSheet sheet =
        pressForPractice(workbook, static_cast<std::size_t>(index), "1", kPapers[0]).sheets.at(0);
    std::vector<WrittenAnswer> answers;
    for (std::size_t i = 0; i < sheet.problems.size(); ++i) {
        answers.push_back(i < wrong ? WrittenAnswer{Kind::Empty, 0}
                                    : WrittenAnswer{Kind::Number, sheet.problems[i].answer});
    }
    return resultOfSheet(sheet, answers, index, seat, 60'000 + seat * 1000, day).value();
}

TEST(ClassResults, CountsEachResultOnceInItsRowAndColumn) {
    ClassResults results;
    const PupilResult first = pupil(3, "BitBtn4", 1, 2);
    EXPECT_EQ(results.add(first), Reading::Added);
    EXPECT_EQ(results.add(first), Reading::Duplicate);
    // The same pupil solved the sheet again: the newer result stands, and
    // the older one read once more changes nothing.
    const PupilResult again = pupil(3, "BitBtn4", 2, 0);
    EXPECT_EQ(results.add(again), Reading::Replaced);
    EXPECT_EQ(results.add(first), Reading::Duplicate);
    EXPECT_EQ(*results.cell(3, {500, again.button}), again);
    // Another day and another sheet are columns of their own, by day.
    EXPECT_EQ(results.add(pupil(5, "BitBtn29", 3, 1, 499)), Reading::Added);
    EXPECT_EQ(results.add(pupil(5, "BitBtn4", 4, 1)), Reading::Added);
    const std::vector<ClassColumn> columns = results.columns();
    ASSERT_EQ(columns.size(), 2U);
    EXPECT_EQ(columns[0].day, 499);
    EXPECT_EQ(columns[1].button, again.button);
    EXPECT_EQ(results.seats(), (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(results.cell(3, columns[0]), nullptr);
}

TEST(ClassResults, TalliesProblemsAcrossThePupilsDifferentSheets) {
    ClassResults results;
    std::vector<PupilResult> pupils;
    for (std::int32_t seat = 1; seat <= 25; ++seat) {
        pupils.push_back(pupil(seat, "BitBtn4", static_cast<std::uint64_t>(seat),
                               static_cast<std::size_t>(seat % 4)));
        ASSERT_EQ(results.add(pupils.back()), Reading::Added);
    }
    // Counted by hand: each problem's pupils, and those with it among the
    // first (seat % 4) problems of their sheet.
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> expected;
    for (const PupilResult& p : pupils) {
        const std::vector<ProblemRecord> problems = p.problems();
        std::set<std::string> had;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            const std::string text = problemText(problems[i]);
            if (had.insert(text).second) {
                ++expected[text].first;
            }
            if (static_cast<std::int32_t>(i) < p.seat % 4) {
                ++expected[text].second;
            }
        }
    }
    const std::vector<ProblemTally> tallies = results.tallies();
    ASSERT_EQ(tallies.size(), expected.size());
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const auto& [had, missed] = expected.at(problemText(tallies[i].problem));
        EXPECT_EQ(tallies[i].had, had);
        EXPECT_EQ(tallies[i].missed, missed);
        if (i > 0) {
            EXPECT_GE(tallies[i - 1].missed, tallies[i].missed);
        }
    }
}

TEST(ClassResults, WritesACsvASpreadsheetOpensAsText) {
    ClassResults results;
    results.add(pupil(2, "BitBtn4", 7, 3));
    const std::vector<std::pair<std::int32_t, std::string>> names = {
        {1, "=HYPERLINK(\"x\")"}, {2, "+81 さとう"},         {3, "-1"},    {4, "@SUM(A1)"},
        {5, "\uFF1D1+1"},         {6, "やまだ, \"はなこ\""}, {7, "たなか"}};
    for (const auto& [seat, name] : names) {
        ASSERT_TRUE(results.setName(seat, name));
    }
    const std::string csv = results.csv();
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF\"出席番号\",\"名前\",\"たし算とたし算 20問 "));
    EXPECT_NE(csv.find("\r\n\"1\",\"'=HYPERLINK(\"\"x\"\")\""), std::string::npos);
    EXPECT_NE(csv.find("\r\n\"2\",\"'+81 さとう\",\"17\",\"20\",\"62\"\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n\"4\",\"'@SUM(A1)\",\"\",\"\",\"\"\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\"7\",\"たなか\""), std::string::npos);
    EXPECT_NE(csv.find("\r\n\r\n\"問題\",\"解いた人数\",\"まちがえた人数\"\r\n"),
              std::string::npos);
    // A names file reads the table's names back as they were typed.
    const NamesFile read = readNamesFile(csv);
    EXPECT_EQ(read.badLine, 0U);
    EXPECT_EQ(read.names, names);
}

TEST(ClassResults, ReadsNamesFilesAndStopsAtTheFirstBrokenLine) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::pair<std::int32_t, std::string>> names;
        std::size_t badLine;
    } kCases[] = {
        {"tabs, CRLF and a heading",
         "番号\t名前\r\n1\tあおき\r\n 2 \t いとう　\r\n",
         {{1, "あおき"}, {2, "いとう"}},
         0},
        {"quotes, CR lines, blank lines",
         "\"1\",\"a,b\"\"c\"\r\r3,\n45,z",
         {{1, "a,b\"c"}, {3, ""}, {45, "z"}},
         0},
        {"a name cut, controls dropped",
         "9," + std::string(50, 'x') + "\x01\x7f",
         {{9, std::string(kLongestName, 'x')}},
         0},
        {"a name cut at a space",
         "9," + std::string(kLongestName - 1, 'x') + " y",
         {{9, std::string(kLongestName - 1, 'x')}},
         0},
        {"seat 46", "1,a\n46,b\n2,c", {{1, "a"}}, 2},
        {"seat 0", "0,a", {}, 1},
        {"broken UTF-8", "1,a\n2,\xE3\x81", {{1, "a"}}, 2},
        {"an overlong sequence", "1,\xC0\xAF", {}, 1},
        {"a quote not closed", "1,\"a", {}, 1},
        {"too large", std::string(kLargestClassFile + 1, ' '), {}, 1},
    };
    for (const auto& c : kCases) {
        const NamesFile file = readNamesFile(c.text);
        EXPECT_EQ(file.names, c.names) << c.name;
        EXPECT_EQ(file.badLine, c.badLine) << c.name;
    }
}

TEST(ClassResults, KeepsTheWholeClassInAFileThatReadsBack) {
    ClassResults results;
    results.add(pupil(1, "BitBtn4", 1, 1));
    results.add(pupil(1, "BitBtn4", 9, 2));  // replaces the first
    results.add(pupil(12, "BitBtn25", 2, 0, 3));
    results.setName(12, "すずき\tじろう");
    results.setName(40, "なかむら");
    const std::string file = results.classFile();
    const std::optional<ClassResults> read = readClassFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->classFile(), file);
    EXPECT_EQ(read->csv(), results.csv());
    EXPECT_EQ(read->name(12), "すずきじろう");

    const std::string code = resultCode(pupil(2, "BitBtn4", 1, 1));
    const std::string kBroken[] = {
        "",
        "horomi-class 2\n",
        file + "code\t" + code.substr(1) + "\n",
        file + "code\t" + code + "\ncode\t" + code + "\n",
        file + "name\t46\tx\n",
        file + "name\t1\n",
        file + "name\t1\t\xFF\n",
        file + "other\n",
        file + std::string(kLargestClassFile, '\n'),
    };
    for (const std::string& broken : kBroken) {
        EXPECT_FALSE(readClassFile(broken).has_value()) << broken.substr(0, 200);
    }
}

TEST(ClassResults, NamesColumnsAndProblemsInTheTablesWords) {
    EXPECT_EQ(columnCaption({dayOfDate(2025, 6, 12).value(),
                             static_cast<std::int32_t>(buttonIndex("BitBtn25"))}),
              "混合 20問 6月12日");
    EXPECT_EQ(columnCaption({0, kNoButton}), "やりなおし 1月1日");
    EXPECT_EQ(problemText({12, CodeMinus, 2, CodePlus, 2, CodeEquals, 0}), "12 − 2 + 2 =");
    std::set<std::string_view> keys;
    for (const ClassWordRow& row : classWords()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    }
    EXPECT_EQ(fillClassWord(ClassWord::CodeRead, 12), "12番のけっかを読み取りました");
}

// The i-th of 81 problems, each of its own and in the order of their
// records: a + b + 1 =.
ProblemRecord problem(std::int32_t i) {
    return {1 + i / 9, CodePlus, 1 + i % 9, CodePlus, 1, CodeEquals, 0};
}

// The result of a 10 x 2 sheet of the problems from `first` on, with those
// numbered in `wrong` (from 0) left empty.
PupilResult solved(std::int32_t seat, std::int32_t first, const std::set<std::int32_t>& wrong,
                   std::int32_t day = 500, std::int32_t button = kNoButton) {
    PupilResult result{button, 10, 2, {}, {}, seat, 60, day};
    for (std::int32_t i = 0; i < 20; ++i) {
        const ProblemRecord p = problem(first + i);
        result.slots.push_back(p);
        result.answers.push_back(
            wrong.contains(i) ? WrittenAnswer{} : WrittenAnswer{Kind::Number, p.num1 + p.num2 + 1});
    }
    return result;
}

std::vector<ProblemRecord> problems(std::initializer_list<std::int32_t> numbers) {
    std::vector<ProblemRecord> out;
    for (const std::int32_t i : numbers) {
        out.push_back(problem(i));
    }
    return out;
}

std::optional<Cause> causeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.cause();
    }
    return std::nullopt;
}

TEST(ClassResults, TheMostMissedProblemsMakeASheetThatPrints) {
    ClassResults results;
    // Problem 0 missed by three pupils, 1 by two, 2..14 and 20..29 by one
    // each; 15..19 by none. Of those missed once, the ones three pupils had
    // come first; the rest of the sheet goes to the first of 20..29.
    ASSERT_EQ(results.add(solved(1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})),
              Reading::Added);
    ASSERT_EQ(results.add(solved(2, 0, {0, 1})), Reading::Added);
    ASSERT_EQ(results.add(solved(3, 0, {0})), Reading::Added);
    ASSERT_EQ(results.add(solved(4, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})), Reading::Added);
    ASSERT_EQ(results.add(solved(5, 40, {})), Reading::Added);
    const ClassSheet sheet = results.mostMissedSheet();
    EXPECT_EQ(sheet.rows, kMostMissedRows);
    EXPECT_EQ(sheet.columns, kMostMissedColumns);
    EXPECT_EQ(sheet.slots,
              problems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24}));
    EXPECT_TRUE(practiceSheetOf(sheet.slots, sheet.rows, sheet.columns, classGlyphs(), kPapers[0]));

    // Fewer missed than a sheet holds: those alone, on the same grid.
    ClassResults few;
    ASSERT_EQ(few.add(solved(7, 30, {4, 2})), Reading::Added);
    ASSERT_EQ(few.add(solved(8, 30, {2})), Reading::Added);
    EXPECT_EQ(few.mostMissedSheet().slots, problems({32, 34}));

    // Nothing missed, or no result at all: nothing to print.
    ClassResults none;
    EXPECT_EQ(causeOf([&] { none.mostMissedSheet(); }), Cause::NothingToPrint);
    ASSERT_EQ(none.add(solved(9, 0, {})), Reading::Added);
    EXPECT_EQ(causeOf([&] { none.mostMissedSheet(); }), Cause::NothingToPrint);
}

TEST(ClassResults, OnePupilsMissedProblemsAreThoseOfTheirLastDay) {
    ClassResults results;
    ASSERT_EQ(results.add(solved(4, 0, {0, 1}, 499)), Reading::Added);
    // Two sheets on the last day, by two buttons: each problem once, by
    // column, then within its sheet.
    ASSERT_EQ(results.add(solved(4, 10, {0, 3}, 500, 1)), Reading::Added);
    ASSERT_EQ(results.add(solved(4, 5, {5, 8, 19}, 500, 0)), Reading::Added);
    ASSERT_EQ(results.add(solved(6, 60, {1}, 500)), Reading::Added);
    const ClassSheet sheet = results.missedSheetOf(4);
    EXPECT_EQ(sheet.rows, 10);
    EXPECT_EQ(sheet.columns, 2);
    EXPECT_EQ(sheet.slots, problems({10, 13, 24}));
    EXPECT_EQ(results.missedSheetOf(6).slots, problems({61}));

    // More than the day's sheet holds: the smallest mixed sheet that holds
    // them; more than any: the largest, full.
    std::set<std::int32_t> every;
    for (std::int32_t i = 0; i < 20; ++i) every.insert(i);
    ClassResults many;
    ASSERT_EQ(many.add(solved(1, 0, every, 500, 0)), Reading::Added);
    ASSERT_EQ(many.add(solved(1, 20, every, 500, 1)), Reading::Added);
    ClassSheet grown = many.missedSheetOf(1);
    EXPECT_EQ(std::pair(grown.rows, grown.columns), std::pair(15, 3));
    EXPECT_EQ(grown.slots.size(), 40U);
    for (const std::int32_t first : {40, 60, 61}) {  // 81 problems in all
        ASSERT_EQ(many.add(solved(1, first, every, 500, first / 20 + first % 2)), Reading::Added);
    }
    grown = many.missedSheetOf(1);
    EXPECT_EQ(std::pair(grown.rows, grown.columns),
              std::pair(MixQuotaTable.back().rows, MixQuotaTable.back().columns));
    EXPECT_EQ(grown.slots, [] {
        std::vector<ProblemRecord> first80;
        for (std::int32_t i = 0; i < 80; ++i) first80.push_back(problem(i));
        return first80;
    }());
    EXPECT_TRUE(practiceSheetOf(grown.slots, grown.rows, grown.columns, classGlyphs(), kPapers[0]));

    // No result, or nothing missed on the last day though on an earlier one.
    ASSERT_EQ(results.add(solved(6, 60, {}, 501)), Reading::Added);
    for (const std::int32_t seat : {6, 7}) {
        EXPECT_EQ(causeOf([&] { results.missedSheetOf(seat); }), Cause::NothingToPrint) << seat;
    }
}

}  // namespace
}  // namespace horomi
