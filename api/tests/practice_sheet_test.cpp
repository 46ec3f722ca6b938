/*
 * Checks practice sheets against the printed worksheets they must equal. The press tests run two
 * workbooks from equal seeds side by side, one through pressForPractice and one through a printed
 * press into RecordedPages, and compare pictures, count text and saved state. The area tests print
 * the answer page of a sheet and look for its result glyphs inside the answer areas. The remaining
 * tests start from problem records: practiceSheetOf builds a sheet, markSheet marks it,
 * missedProblems feeds the wrong ones back into practiceSheetOf, and slotsOf must return the
 * records that went in.
 */
#include "api/practice_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/recorded_pages.h"
#include "commands/testing/button_lookup.h"
#include "printing/error.h"
#include "printing/print_worksheets.h"
#include "printing/testing/case_names.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// One press: the button's name, which buttonIndex turns into a table index, and the count exactly
// as typed, so full-width digits and text that is no number can be tried too.
struct PracticeStep {
    std::string_view button;
    std::string_view countText;
};

// The steps of a row run in order on the same pair of workbooks, so each press starts from the
// state the one before it left.
struct PracticeCase {
    const char* name;
    std::vector<PracticeStep> steps;
};

// Worksheet buttons of 20, 45, 60 and 80 problems (BitBtn4, 13, 17, 22), one
// family alone (BitBtn44) and the mixed buttons (BitBtn25..29).
const PracticeCase kPracticeCases[] = {
    {"one worksheet", {{"BitBtn4", "1"}}},
    {"two sheets of 80 and a full-width count", {{"BitBtn22", "２"}}},
    {"45 and 60 problems", {{"BitBtn13", "1"}, {"BitBtn17", "1"}}},
    {"the list grows from press to press",
     {{"BitBtn22", "1"}, {"BitBtn44", "1"}, {"BitBtn22", "2"}, {"BitBtn22", "1"}}},
    {"every mixed size",
     {{"BitBtn25", "1"},
      {"BitBtn26", "1"},
      {"BitBtn27", "2"},
      {"BitBtn28", "1"},
      {"BitBtn29", "1"}}},
    {"a count that reads as nothing", {{"BitBtn4", "abc"}, {"BitBtn29", ""}}},
};

// Shared edges count as inside, so a rectangle lies inside itself and an area may reach right up
// to the page border.
bool liesInside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// x = 10 and one starting at x = 10 are apart.
bool rectsOverlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The order of the members matters: the trace's initialiser reads seed, and members are
// initialised in the order they are declared. The trace lives as long as the fixture, so a failure
// anywhere in a test shows the seed that produced it.
class PracticePressTest : public ::testing::TestWithParam<PracticeCase> {
protected:
    const std::uint64_t seed = testSeed();
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, seedTrace(seed)};
    const GlyphSet glyphs;
};

// A practice press and a printed press from the same state: the same sheets,
// picture for picture, the same box text and the same state after; each
// problem of a sheet is one "=" of its pictures, and its answer the result.
TEST_P(PracticePressTest, MakesTheSheetsAPrintedPressMakes) {
    // Each workbook gets its own seed source started from the same seed, so both draw the same
    // numbers. With one shared source, the draws of one press would move the other along and the
    // sheets would differ.
    Splitmix64Seeds practiceSeeds(seed);
    Workbook practice(practiceSeeds, glyphs);
    Splitmix64Seeds printedSeeds(seed);
    Workbook printed(printedSeeds, glyphs);

    for (const PracticeStep& step : GetParam().steps) {
        const std::size_t button = buttonIndex(step.button);
        const PracticePress press =
            pressForPractice(practice, button, step.countText, kDefaultPaper);
        // A new recording for each step keeps the page count and page indexes to this press alone,
        // while the two workbooks carry their state on.
        RecordedPages pages(kDefaultPaper);
        const std::string after = printed.press(button, step.countText, {}, pages.printer());

        EXPECT_EQ(press.countText, after) << step.button;
        // This has to be an ASSERT: the loop below indexes press.sheets by the page numbers of the
        // recording, and would read past the end if fewer sheets came back.
        ASSERT_EQ(press.sheets.size(), pages.pageCount()) << step.button;
        for (std::size_t page = 0; page < pages.pageCount(); ++page) {
            const PracticeSheet& sheet = press.sheets[page];
            EXPECT_EQ(sheet.items, pages.items(page)) << step.button << " sheet " << page;
            // Each printed problem has one equals sign, so counting these pictures gives the
            // number of problems without relying on the sheet's own list, which is then compared
            // with it.
            const auto equals = std::count_if(
                sheet.items.begin(), sheet.items.end(),
                [](const PageItem& item) { return item.picture == PictureId::Equals; });
            EXPECT_EQ(static_cast<std::ptrdiff_t>(sheet.problems.size()), equals);
            for (const PracticeProblem& problem : sheet.problems) {
                // A record without a result compares as -1 instead of reading an empty optional.
                // Since practiceSheetOf refuses answers below zero, -1 cannot be mistaken for a
                // real answer.
                EXPECT_EQ(problem.answer, problemResult(problem.record).value_or(-1));
            }
        }
    }
    // Compared once after the last step, this catches a difference in the kept state that did not
    // show in the sheets of these presses.
    EXPECT_EQ(practice.saveState(), printed.saveState());
}

INSTANTIATE_TEST_SUITE_P(Presses, PracticePressTest, ::testing::ValuesIn(kPracticeCases),
                         NamedByRow{});

// The paper is a pointer into kPapers, chosen by position: the rows below count on A4, B5 and
// Letter being entries 0, 1 and 2, so reordering that table would make the row names wrong.
struct AreaGridCase {
    const char* name;
    std::string_view button;
    const Paper* paper;
};

const AreaGridCase kAreaGridCases[] = {
    {"20 on A4", "BitBtn4", &kPapers[0]},        {"30 on B5", "BitBtn9", &kPapers[1]},
    {"45 on A4", "BitBtn13", &kPapers[0]},       {"60 on Letter", "BitBtn17", &kPapers[2]},
    {"80 on B5", "BitBtn22", &kPapers[1]},       {"mixed 60 on A4", "BitBtn28", &kPapers[0]},
    {"mixed 80 on A4", "BitBtn29", &kPapers[0]},
};

class AnswerAreaTest : public ::testing::TestWithParam<AreaGridCase> {
protected:
    const std::uint64_t seed = testSeed();
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, seedTrace(seed)};
    const GlyphSet glyphs;
};

// Each area lies right of its own "=", on the page, holds the result that the
// answer sheet prints for its problem, and touches no other area and no
// picture of the sheet.
TEST_P(AnswerAreaTest, EachAreaHoldsItsPrintedAnswerAndNothingElse) {
    Splitmix64Seeds seeds(seed);
    Workbook workbook(seeds, glyphs);
    const Paper& paper = *GetParam().paper;
    const PracticePress press =
        pressForPractice(workbook, buttonIndex(GetParam().button), "1", paper);
    ASSERT_EQ(press.sheets.size(), 1u);
    const PracticeSheet& sheet = press.sheets[0];
    // Sheet coordinates start at 0,0 in the corner of the printable area, not of the paper; the
    // width check below ties the two together.
    const Rect page{0, 0, sheet.pageWidth, sheet.pageHeight};
    EXPECT_EQ(sheet.pageWidth, paper.geometry.printableArea.width());

    RecordedPages key(paper);
    // One sheet printed with answers gives two pages: page 0 repeats the practice sheet and page 1
    // is its answer page.
    printWithAnswers(slotsOf(sheet), sheet.rows, sheet.columns, glyphs, key.printer());
    ASSERT_EQ(key.pageCount(), 2u);
    ASSERT_TRUE(key.isAnswerPage(1));
    const std::vector<PageItem> sheetItems = key.items(0);
    EXPECT_EQ(sheetItems, sheet.items);
    std::vector<PageItem> answerGlyphs = key.items(1);
    // The answer page also shows the problems themselves. Taking away the label and every item
    // that has the same picture at the same place on the sheet leaves just the glyphs of the
    // results.
    std::erase_if(answerGlyphs, [&](const PageItem& item) {
        return item.picture == PictureId::AnswerLabel ||
               std::find(sheetItems.begin(), sheetItems.end(), item) != sheetItems.end();
    });

    std::size_t held = 0;
    for (std::size_t i = 0; i < sheet.problems.size(); ++i) {
        const Rect& area = sheet.problems[i].answerArea;
        SCOPED_TRACE("problem " + std::to_string(i + 1));
        EXPECT_LE(sheet.problems[i].answer, kLargestAreaNumber);
        EXPECT_TRUE(liesInside(area, page));
        for (const PageItem& item : sheet.items) {
            EXPECT_FALSE(rectsOverlap(item.rect, area));
        }
        // Starting at i + 1 looks at each pair of areas once and never compares an area with
        // itself.
        for (std::size_t j = i + 1; j < sheet.problems.size(); ++j) {
            EXPECT_FALSE(rectsOverlap(area, sheet.problems[j].answerArea)) << "and " << j + 1;
        }
        for (const PageItem& item : answerGlyphs) {
            // A glyph adds one for each area that holds it whole. As the areas do not overlap, a
            // glyph can count only once, so the total reaches the number of glyphs only if none
            // lies outside or across an edge.
            held += liesInside(item.rect, area) ? 1u : 0u;
        }
    }
    // Every result glyph of the answer sheet falls in one area.
    EXPECT_EQ(held, answerGlyphs.size());
    // Without this the check above would pass as 0 == 0 if the filter had removed everything.
    EXPECT_FALSE(answerGlyphs.empty());
}

INSTANTIATE_TEST_SUITE_P(Grids, AnswerAreaTest, ::testing::ValuesIn(kAreaGridCases), NamedByRow{});

// 7 - 2 - 2 = 3, 9 + 1 + 2 = 12, 12 - 2 - 2 = 8.
const ProblemRecord kSeven{7, CodeMinus, 2, CodeMinus, 2, CodeEquals, 0};
// A record has seven cells: three numbers with an operator between them, the equals code, and a
// spare cell that must stay 0. Here 9 + 1 + 2 fills the first five.
const ProblemRecord kNine{9, CodePlus, 1, CodePlus, 2, CodeEquals, 0};
const ProblemRecord kTwelve{12, CodeMinus, 2, CodeMinus, 2, CodeEquals, 0};

// Puts the three problems in the first slots of a grid of 10 rows and 2 columns, which leaves 17
// of its 20 places unused. value() throws if the sheet is refused, so a broken set-up fails at
// once.
PracticeSheet threeProblems(const GlyphSet& glyphs) {
    const std::vector<ProblemRecord> slots{kSeven, kNine, kTwelve};
    return practiceSheetOf(slots, 10, 2, glyphs, kDefaultPaper).value();
}

WrittenAnswer number(std::int32_t n) { return {WrittenAnswer::Kind::Number, n}; }
constexpr WrittenAnswer kEmpty{};
// The 3 is chosen on purpose: it is the right answer to 7 - 2 - 2, the problem this is written
// against. Marking that looked at the number and not at the kind would wrongly give Right.
constexpr WrittenAnswer kUnreadable{WrittenAnswer::Kind::Unreadable, 3};

// There is one expected mark for each of the three problems, however many answers are given:
// missing answers still get a mark and extra ones get none.
struct MarkingCase {
    const char* name;
    std::vector<WrittenAnswer> answers;
    std::vector<AnswerMark> marks;
    bool allRight;
};

using enum AnswerMark;
// The right answers are 3, 12 and 8, in that order, as threeProblems places them. The second row
// writes 21 for 12, so just the middle mark turns Wrong.
const MarkingCase kMarkingCases[] = {
    {"all right", {number(3), number(12), number(8)}, {Right, Right, Right}, true},
    {"one wrong", {number(3), number(21), number(8)}, {Right, Wrong, Right}, false},
    {"an empty answer is wrong", {number(3), kEmpty, number(8)}, {Right, Wrong, Right}, false},
    // The number beside an unreadable answer is never read as one.
    {"an unreadable answer is wrong",
     {kUnreadable, number(12), number(8)},
     {Wrong, Right, Right},
     false},
    {"answers missing at the end count as empty", {number(3)}, {Right, Wrong, Wrong}, false},
    {"answers past the problems are not read",
     {number(3), number(12), number(8), number(99)},
     {Right, Right, Right},
     true},
    {"nothing written", {}, {Wrong, Wrong, Wrong}, false},
};

class MarkSheetTest : public ::testing::TestWithParam<MarkingCase> {};

TEST_P(MarkSheetTest, MarksEachAnswerAndCountsTheRightOnes) {
    const GlyphSet glyphs;
    const PracticeSheet sheet = threeProblems(glyphs);
    const MarkingCase& c = GetParam();
    const SheetMarks marks = markSheet(sheet, c.answers);
    EXPECT_EQ(marks.marks, c.marks);
    EXPECT_EQ(marks.total, 3);
    // The expected count comes from the row's own marks, so a row cannot list marks and a total
    // that disagree.
    EXPECT_EQ(marks.right,
              static_cast<std::int32_t>(std::count(c.marks.begin(), c.marks.end(), Right)));
    EXPECT_EQ(marks.allRight(), c.allRight);

    // The missed problems, in order, make a sheet of the same grid again.
    std::vector<ProblemRecord> expected;
    // The expected list follows slot order and takes the records from the sheet, so the comparison
    // below also fails if missedProblems reorders or repeats them.
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
        if (c.marks[i] == Wrong) {
            expected.push_back(sheet.problems[i].record);
        }
    }
    const std::vector<ProblemRecord> missed = missedProblems(sheet, marks);
    EXPECT_EQ(missed, expected);
    const auto again = practiceSheetOf(missed, sheet.rows, sheet.columns, glyphs, kDefaultPaper);
    // With everything right there is nothing missed, and practiceSheetOf gives no sheet for an
    // empty list. Callers must therefore handle an empty optional after a perfect sheet.
    EXPECT_EQ(again.has_value(), !missed.empty());
    if (again) {
        EXPECT_EQ(slotsOf(*again), missed);
        // Missed problems move up to the front of the new sheet. If only 9 + 1 + 2 was missed, it
        // goes from the second slot to the first and takes the answer area that 7 - 2 - 2 had,
        // because the area belongs to the place in the grid.
        EXPECT_EQ(again->problems.front().answerArea, sheet.problems.front().answerArea);
    }
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkSheetTest, ::testing::ValuesIn(kMarkingCases), NamedByRow{});

// A kept sheet is made again as it was: the same slots, pictures and areas,
// blanks between problems included.
TEST(PracticeSheetOf, AKeptSheetIsMadeAgainAsItWas) {
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(testSeed());
    Workbook workbook(seeds, glyphs);
    // The sheet is copied out, because the press that owns it is a temporary destroyed at the end
    // of this statement. at() throws if the press made no sheet.
    const PracticeSheet sheet =
        pressForPractice(workbook, buttonIndex("BitBtn27"), "1", kPapers[1]).sheets.at(0);
    const auto again =
        practiceSheetOf(slotsOf(sheet), sheet.rows, sheet.columns, glyphs, kPapers[1]);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->items, sheet.items);
    EXPECT_EQ(again->problems, sheet.problems);

    // The empty record in the middle is a blank slot. It makes no problem, so two problems come
    // back, but the second keeps slot 2, counted from 0, and slotsOf puts the blank back between
    // them.
    const std::vector<ProblemRecord> gap{kSeven, {}, kNine};
    const auto gapped = practiceSheetOf(gap, 10, 2, glyphs, kDefaultPaper);
    ASSERT_TRUE(gapped.has_value());
    ASSERT_EQ(gapped->problems.size(), 2u);
    EXPECT_EQ(gapped->problems[1].slot, 2);
    EXPECT_EQ(slotsOf(*gapped), gap);
}

// Slots and grid as a caller might hand them to practiceSheetOf, each row breaking a rule that a
// sheet must keep.
struct RefusedSheetCase {
    const char* name;
    std::vector<ProblemRecord> slots;
    std::int32_t rows;
    std::int32_t columns;
};

// The limits apply to the parts as well as the result: 100 - 2 - 2 = 96 has two digits but is
// refused for its 100, while 99 + 99 + 9 = 207 is refused for its answer and 2 - 2 - 2 = -2 for
// its sign. 21 slots are one more than 10 x 2 holds. One bad record refuses the sheet even beside
// a good one, as in the half problem.
const RefusedSheetCase kRefusedSheetCases[] = {
    {"a grid no button prints", {kSeven}, 3, 7},
    {"a grid of nothing", {kSeven}, 0, 0},
    {"more slots than the grid holds", std::vector<ProblemRecord>(21, kSeven), 10, 2},
    {"no problem", {{}, {}}, 10, 2},
    {"no slots", {}, 10, 2},
    {"half a problem", {kSeven, {7, CodeMinus, 2, 0, 0, 0, 0}}, 10, 2},
    {"an answer below zero", {{2, CodeMinus, 2, CodeMinus, 2, CodeEquals, 0}}, 10, 2},
    {"an answer of three digits", {{99, CodePlus, 99, CodePlus, 9, CodeEquals, 0}}, 10, 2},
    {"a number past two digits", {{100, CodeMinus, 2, CodeMinus, 2, CodeEquals, 0}}, 10, 2},
    {"the spare cell written", {{7, CodeMinus, 2, CodeMinus, 2, CodeEquals, 1}}, 10, 2},
};

class RefusedSheetTest : public ::testing::TestWithParam<RefusedSheetCase> {};

TEST_P(RefusedSheetTest, IsNoSheet) {
    const GlyphSet glyphs;
    const RefusedSheetCase& c = GetParam();
    // A refusal is an empty optional and not an exception, unlike the refused presses tested
    // below.
    EXPECT_FALSE(practiceSheetOf(c.slots, c.rows, c.columns, glyphs, kDefaultPaper).has_value());
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedSheetTest, ::testing::ValuesIn(kRefusedSheetCases),
                         NamedByRow{});

// A count past the practice limit is refused before the press changes the
// workbook; a count of nothing makes no sheet; a button past the table fails.
TEST(PracticePressErrors, RefusedPressesLeaveTheWorkbookAsItWas) {
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(testSeed());
    Workbook workbook(seeds, glyphs);
    // One good press first, so that the state saved next is not that of a new workbook; a refusal
    // that reset the workbook would then show up too.
    pressForPractice(workbook, buttonIndex("BitBtn4"), "1", kDefaultPaper);
    const std::string before = workbook.saveState();
    try {
        pressForPractice(workbook, buttonIndex("BitBtn4"), std::to_string(kMaxPracticeSheets + 1),
                         kDefaultPaper);
        // ADD_FAILURE records the failure and goes on, so the state is still compared below even
        // when no exception came.
        ADD_FAILURE() << "a count past the limit was pressed";
    } catch (const Error& error) {
        EXPECT_EQ(error.cause(), Cause::PageLimit);
        // The error carries the limit itself, not the count that was asked for.
        EXPECT_EQ(error.details().count, kMaxPracticeSheets);
    }
    EXPECT_EQ(workbook.saveState(), before);
    // Indexes run from 0, so kButtons.size() is the first one past the table.
    EXPECT_THROW(pressForPractice(workbook, kButtons.size(), "1", kDefaultPaper), Error);
    EXPECT_EQ(workbook.saveState(), before);

    EXPECT_TRUE(
        pressForPractice(workbook, buttonIndex("BitBtn29"), "0", kDefaultPaper).sheets.empty());
    // The limit is inclusive: exactly kMaxPracticeSheets sheets are made, and one more is refused
    // above. This press changes the workbook, so it comes after the comparisons with the saved
    // state.
    EXPECT_EQ(pressForPractice(workbook, buttonIndex("BitBtn29"),
                               std::to_string(kMaxPracticeSheets), kDefaultPaper)
                  .sheets.size(),
              static_cast<std::size_t>(kMaxPracticeSheets));
}

}  // namespace
}  // namespace horomi
