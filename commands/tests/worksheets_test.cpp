/*
 * Checks the button table and what the commands do to the problem list, the settings, the
 * sheet-count box and the printer. A fixture gives each test a fresh Worksheets object and a
 * printer that records its jobs, and presses buttons as the window does: read the box, update it,
 * run the command. Expected grids and families are written out by hand here, so that a wrong row
 * in the table does not confirm itself. Later tests print answer keys and read the drawn results
 * back to compare them with the records, on several page sizes. Problems pile up over the presses
 * within a test, so tests that count from slot 0 reset the list first.
 */
#include "commands/worksheets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "printing/print_worksheets.h"
#include "printing/testing/recording_printer.h"
#include "printing/testing/sheet_reading.h"
#include "printing/worksheet_layout.h"
#include "problems/testing/problem_key.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// The button of the table with that object name.
const ButtonRow& button(std::string_view name) {
    for (const ButtonRow& b : kButtons) {
        if (b.name == name) return b;
    }
    // A mistyped name fails the test here instead of pressing some other button.
    throw std::out_of_range(std::string(name));
}

class WorksheetsTest : public ::testing::Test {
protected:
    WorksheetsTest() : seeds(seed), random(seeds), worksheets(random, glyphs) {
        random.reseed();
        worksheets.reset();
    }

    std::size_t problemsOnJob(std::size_t job) const {
        // A problem has a single equals sign, so counting that picture counts problems.
        return printer.count(job, PictureId::Equals);
    }

    // A press as the window makes it: the box read once, then shown as the
    // command leaves it.
    void press(const Command& command) {
        const std::int32_t sheets = readSpinText(box);
        // Set before the command runs, so the box already shows its new text when printing throws.
        box = sheetCountTextAfter(command, box);
        worksheets.run(command, sheets, printer);
    }
    void press(std::string_view name) { press(button(name).command); }

    // Members are built in the order they are declared, whatever the constructor's list says. The
    // seed has to come before the trace and the seeds, the seeds before the random source, and the
    // random source and the glyphs before the worksheets that are built from them.
    const std::uint64_t seed = testSeed();
    // As a member, the trace lasts for the whole test body and puts the seed beside each failure
    // there.
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, seedTrace(seed)};
    Splitmix64Seeds seeds;
    RandomSource random;
    RecordingPrinter printer;
    const GlyphSet glyphs;
    std::string box = "1";
    Worksheets worksheets;
};

// What each worksheet button prints, written out: the grid and the families.
struct Expected {
    const char* name;
    std::int32_t rows;
    std::int32_t columns;
    // A set, because the test compares how many problems each family gave and not the order they
    // were appended in.
    std::set<Family> families;
};
using F = Family;
// These four sets are copied into the array below, so they must stay defined above it: objects in
// one source file are initialized from top to bottom.
const std::set<Family> kPlusPlus{F::TwoPlusTwoPlusTwo, F::NinePlusOnePlusTwo};
const std::set<Family> kMinusMinus{F::NineMinusTwoMinusTwo, F::TenMinusTwoMinusTwo,
                                   F::TwelveMinusTwoMinusTwo};
const std::set<Family> kMinusPlus{F::NineMinusThreePlusTwo, F::TenMinusThreePlusTwo,
                                  F::TwelveMinusTwoPlusTwo};
const std::set<Family> kPlusMinus{F::ThreePlusThreeMinusTwo, F::NinePlusOneMinusTwo};
// Twenty rows combine families, four groups in five sizes; the other twenty take one family each,
// ten families in two sizes.
const Expected kExpected[] = {
    {"BitBtn4", 10, 2, kPlusPlus},
    {"BitBtn9", 10, 3, kPlusPlus},
    {"BitBtn13", 15, 3, kPlusPlus},
    {"BitBtn17", 15, 4, kPlusPlus},
    {"BitBtn21", 20, 4, kPlusPlus},
    {"BitBtn5", 10, 2, kMinusMinus},
    {"BitBtn10", 10, 3, kMinusMinus},
    {"BitBtn14", 15, 3, kMinusMinus},
    {"BitBtn18", 15, 4, kMinusMinus},
    {"BitBtn22", 20, 4, kMinusMinus},
    {"BitBtn6", 10, 2, kMinusPlus},
    {"BitBtn11", 10, 3, kMinusPlus},
    {"BitBtn15", 15, 3, kMinusPlus},
    {"BitBtn19", 15, 4, kMinusPlus},
    {"BitBtn23", 20, 4, kMinusPlus},
    {"BitBtn7", 10, 2, kPlusMinus},
    {"BitBtn12", 10, 3, kPlusMinus},
    {"BitBtn16", 15, 3, kPlusMinus},
    {"BitBtn20", 15, 4, kPlusMinus},
    {"BitBtn24", 20, 4, kPlusMinus},
    {"BitBtn30", 10, 2, {F::TwoPlusTwoPlusTwo}},
    {"BitBtn38", 10, 3, {F::TwoPlusTwoPlusTwo}},
    {"BitBtn34", 10, 2, {F::NinePlusOnePlusTwo}},
    {"BitBtn44", 10, 3, {F::NinePlusOnePlusTwo}},
    {"BitBtn31", 10, 2, {F::NineMinusTwoMinusTwo}},
    {"BitBtn41", 10, 3, {F::NineMinusTwoMinusTwo}},
    {"BitBtn35", 10, 2, {F::TenMinusTwoMinusTwo}},
    {"BitBtn45", 10, 3, {F::TenMinusTwoMinusTwo}},
    {"BitBtn39", 10, 2, {F::TwelveMinusTwoMinusTwo}},
    {"BitBtn48", 10, 3, {F::TwelveMinusTwoMinusTwo}},
    {"BitBtn32", 10, 2, {F::NineMinusThreePlusTwo}},
    {"BitBtn42", 10, 3, {F::NineMinusThreePlusTwo}},
    {"BitBtn36", 10, 2, {F::TenMinusThreePlusTwo}},
    {"BitBtn46", 10, 3, {F::TenMinusThreePlusTwo}},
    {"BitBtn40", 10, 2, {F::TwelveMinusTwoPlusTwo}},
    {"BitBtn49", 10, 3, {F::TwelveMinusTwoPlusTwo}},
    {"BitBtn33", 10, 2, {F::ThreePlusThreeMinusTwo}},
    {"BitBtn43", 10, 3, {F::ThreePlusThreeMinusTwo}},
    {"BitBtn37", 10, 2, {F::NinePlusOneMinusTwo}},
    {"BitBtn47", 10, 3, {F::NinePlusOneMinusTwo}},
};

TEST_F(WorksheetsTest, TheTableHoldsFortyWorksheetButtonsFiveMixedAndThePrinterSettings) {
    std::map<CommandKind, int> kinds;
    std::set<std::string_view> names;
    for (const ButtonRow& b : kButtons) {
        ++kinds[b.command.kind];
        names.insert(b.name);
    }
    // A name used twice would make the set smaller, and button() would only ever find the first of
    // the two.
    EXPECT_EQ(names.size(), kButtons.size());
    EXPECT_EQ(kinds[CommandKind::Worksheet], 40);
    EXPECT_EQ(kinds[CommandKind::Mixed], 5);
    EXPECT_EQ(kinds[CommandKind::PrinterSettings], 1);
    EXPECT_EQ(button("BitBtn8").caption, "プリンタ設定");
    // The first four are sums of single families further on: BitBtn4 gives 120 + 81 = 201, BitBtn5
    // 120 + 45 + 81 = 246, BitBtn6 240 + 45 + 81 = 366 and BitBtn7 204 + 81 = 285.
    const std::map<std::string_view, std::int32_t> perPress{
        {"BitBtn4", 201}, {"BitBtn5", 246},  {"BitBtn6", 366},  {"BitBtn7", 285}, {"BitBtn30", 120},
        {"BitBtn34", 81}, {"BitBtn31", 120}, {"BitBtn35", 45},  {"BitBtn39", 81}, {"BitBtn32", 240},
        {"BitBtn36", 45}, {"BitBtn40", 81},  {"BitBtn33", 204}, {"BitBtn37", 81}};
    for (const auto& [name, count] : perPress) {
        EXPECT_EQ(button(name).command.problemCount(), count) << name;
    }
}

TEST_F(WorksheetsTest, EveryCommandSetsItsSizeAppendsItsFamiliesAndPrints) {
    for (const Expected& want : kExpected) {
        SCOPED_TRACE(want.name);
        // Without the reset the problems of earlier buttons would come first in the list, and both
        // the counts and the sheets would be theirs.
        worksheets.reset();
        printer.jobs.clear();
        box = "2";
        press(want.name);

        const WorksheetSettings& s = worksheets.settings();
        EXPECT_EQ(s.rows, want.rows);
        EXPECT_EQ(s.columns, want.columns);
        const ProblemList& list = worksheets.problems();
        std::int32_t total = 0;
        for (const Family f : want.families) total += family(f).count;
        ASSERT_EQ(list.count(), total);
        // The counter shows the next free slot, counted from 1, so it stands one above the number
        // of problems.
        EXPECT_EQ(list.counterDisplay(), total + 1);
        // Sorts the records back into families by their contents alone, which shows what was
        // really generated and not what the command asked for.
        std::map<std::string_view, std::int32_t> perFamily;
        for (std::int32_t i = 0; i < list.count(); ++i)
            ++perFamily[kProblemFamilies.at(familyOf(list.records()[static_cast<std::size_t>(i)]))
                            .caption];
        for (const Family f : want.families)
            EXPECT_EQ(perFamily[family(f).caption], family(f).count);
        // A problem from a family that was not wanted adds a key of its own, which the comparisons
        // above would miss.
        EXPECT_EQ(perFamily.size(), want.families.size());

        // Each sheet is a print job of its own.
        ASSERT_EQ(printer.jobs.size(), 2u);
        const auto perSheet = static_cast<std::size_t>(want.rows * want.columns);
        EXPECT_EQ(problemsOnJob(0), perSheet);
        // The second sheet takes what the first left, up to a full grid. BitBtn45 has 45 problems
        // on a 10 x 3 grid: 30 on the first sheet and 15 on the second. No button here appends
        // fewer problems than one sheet holds, so the subtraction does not wrap.
        EXPECT_EQ(problemsOnJob(1),
                  std::min(perSheet, static_cast<std::size_t>(list.count()) - perSheet));
    }
}

TEST_F(WorksheetsTest, ASheetCountThatIsNotPositivePrintsNothingButStillAppends) {
    for (const char* text : {"0", "-3", "", "abc", "1.5"}) {
        box = text;
        printer.jobs.clear();
        press("BitBtn4");
        EXPECT_TRUE(printer.jobs.empty()) << text;
        // A worksheet command leaves the text alone even when it is no number; only mixed commands
        // write "1".
        EXPECT_EQ(box, text);
    }
    // The list is not reset between the five texts, and 1005 problems still fit into it.
    EXPECT_EQ(worksheets.problems().count(), 5 * 201);
}

TEST_F(WorksheetsTest, ProblemsAccumulateAcrossCommandsUntilTheyWouldNotFit) {
    for (int presses = 1; presses <= 4; ++presses) {
        press("BitBtn6");  // 366 a press
        // Four presses make 1464 problems, which still fit.
        EXPECT_EQ(worksheets.problems().count(), 366 * presses);
    }
    // The fifth press would need 1830 slots: the list starts afresh.
    press("BitBtn6");
    EXPECT_EQ(worksheets.problems().count(), 366);
    // The whole press starts again at slot 1 and is not split between the old list and the new
    // one: 366 problems, next free slot 367.
    EXPECT_EQ(worksheets.problems().nextFree(), 367);

    for (int presses = 0; presses < 50; ++presses) {
        // Steps of 7 through 40 rows visit 0, 7, 14, 21, 28, 35, 2 and so on. As 7 and 40 share no
        // factor, the first 40 presses reach every row once, so the list overflows at many
        // different fill levels.
        press(kExpected[static_cast<std::size_t>(presses * 7) % std::size(kExpected)].name);
        ASSERT_LE(worksheets.problems().nextFree(), kProblemCapacity + 1);
    }
}

TEST_F(WorksheetsTest, MixedCommandsPrintFreshQuotaSheets) {
    // These 201 problems must be gone after a mixed command, which the count of exactly
    // quota.total below confirms.
    press("BitBtn4");  // what an earlier command leaves
    const std::pair<const char*, std::int32_t> mixed[] = {
        {"BitBtn25", 1}, {"BitBtn26", 2}, {"BitBtn27", 3}, {"BitBtn28", 4}, {"BitBtn29", 5}};
    for (const auto& [name, index] : mixed) {
        SCOPED_TRACE(name);
        // Dereferenced without a test, since the indexes 1 to 5 have a quota.
        const MixQuota& quota = *mixQuotaFor(index);
        printer.jobs.clear();
        // Set again for each button, because the press before left "1" in the box.
        box = "3";
        press(name);

        EXPECT_EQ(box, "1");
        // The selected size falls back to 1 after each command, while the grid stays that of the
        // sheets just printed.
        EXPECT_EQ(worksheets.settings().mixSizeIndex, 1);
        EXPECT_EQ(worksheets.settings().rows, quota.rows);
        EXPECT_EQ(worksheets.settings().columns, quota.columns);
        ASSERT_EQ(printer.jobs.size(), 3u);
        for (std::size_t job = 0; job < 3; ++job)
            EXPECT_EQ(problemsOnJob(job), static_cast<std::size_t>(quota.total));

        const ProblemList& list = worksheets.problems();
        // Three sheets were printed, but each is assembled in place of the one before, so the list
        // holds one sheet and not three.
        ASSERT_EQ(list.count(), quota.total);
        std::set<ProblemKey> distinct;
        std::map<std::string_view, std::int32_t> perFamily;
        for (std::int32_t i = 0; i < list.count(); ++i) {
            const ProblemRecord& r = list.records()[static_cast<std::size_t>(i)];
            distinct.insert(keyOf(r));
            ++perFamily[kProblemFamilies.at(familyOf(r)).caption];
        }
        // No problem may occur twice on a mixed sheet; a repeat would leave fewer keys than
        // problems.
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(quota.total));
        // The quotas stand in the families' table order.
        for (std::size_t f = 0; f < kFamilyCount; ++f)
            EXPECT_EQ(perFamily[kProblemFamilies[f].caption], quota.quota(f))
                << kProblemFamilies[f].caption;
    }
}

TEST_F(WorksheetsTest, MixedCommandWithNoSheetsOnlySetsTheSize) {
    press("BitBtn4");
    // Taken by value: a reference would compare the list with itself at the end.
    const auto before = worksheets.problems().records();
    box = "abc";
    printer.jobs.clear();
    press("BitBtn28");  // "60": 20 x 3
    EXPECT_TRUE(printer.jobs.empty());
    // Unlike a worksheet button, a mixed one replaces even unreadable text.
    EXPECT_EQ(box, "1");
    EXPECT_EQ(worksheets.settings().rows, 20);
    EXPECT_EQ(worksheets.settings().columns, 3);
    // With no sheet to print nothing is assembled, so the 201 problems of the first press stay
    // where they were.
    EXPECT_EQ(worksheets.problems().records(), before);
}

TEST_F(WorksheetsTest, FailedPrintingKeepsWhatWasDoneAndResetsTheMixedSize) {
    // Counts jobs from 0: the first sheet finishes, the second fails as it ends, and the third is
    // not reached.
    printer.failOnEndDoc = 1;
    box = "3";
    EXPECT_THROW(press("BitBtn29"), Error);  // "80"
    EXPECT_EQ(printer.finishedJobs(), 1u);
    // The size and the box go back to 1 although the command ended in an exception.
    EXPECT_EQ(worksheets.settings().mixSizeIndex, 1);
    EXPECT_EQ(box, "1");
    // The list keeps the 80 problems of the sheet that failed.
    EXPECT_EQ(worksheets.problems().count(), 80);

    printer.jobs.clear();
    printer.failOnEndDoc.reset();
    // This failure comes before a job is begun, so no job is recorded, yet the grid is set and the
    // problems are appended by then.
    printer.failOnPageSize = true;
    box = "1";
    EXPECT_THROW(press("BitBtn9"), Error);
    // A worksheet command appends behind what the mixed sheet left: 80 + 201 = 281.
    EXPECT_EQ(worksheets.problems().count(), 80 + 201);
    EXPECT_EQ(worksheets.settings().columns, 3);
    EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(WorksheetsTest, AnUnknownMixedSizePrintsNothing) {
    // Written straight into the settings, because the buttons select only sizes 1 to 5.
    worksheets.settings().mixSizeIndex = 9;
    worksheets.printMixedWorksheets(1, printer);
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(worksheets.settings().rows, 10) << "the grid stays as it was";
}

TEST_F(WorksheetsTest, FillTestProblemsDrawsFiveValuesPerSlotInOrder) {
    ScriptedSeeds fixed;
    RandomSource seeded(fixed);
    Worksheets w(seeded, glyphs);
    w.reset();
    // Set after reset(), so that the state the fill starts from is known whatever came before. The
    // second source starts from the same state and repeats the draws one for one.
    seeded.setState(2010);
    RandomSource replay(fixed);
    replay.setState(2010);

    w.fillTestProblems();
    const ProblemList& list = w.problems();
    // The filled slots do not count as appended: the next append starts at slot 1 and writes over
    // them.
    EXPECT_EQ(list.nextFree(), 1);
    for (std::size_t i = 0; i < 1000; ++i) {
        const ProblemRecord& r = list.records()[i];
        // The draws must be repeated in exactly this order, three numbers and then two signs, or
        // the second source falls out of step for the rest of the loop. The first number lies in 1
        // to 18, the other two in 1 to 8.
        ASSERT_EQ(r.num1, replay.randomBelow(18) + 1);
        ASSERT_EQ(r.num2, replay.randomBelow(8) + 1);
        ASSERT_EQ(r.num3, replay.randomBelow(8) + 1);
        ASSERT_EQ(r.op1, replay.randomReal() >= 0.5 ? CodeMinus : CodePlus);
        ASSERT_EQ(r.op2, replay.randomReal() >= 0.5 ? CodeMinus : CodePlus);
        // The equals sign is fixed and uses up no draw.
        ASSERT_EQ(r.eq, CodeEquals);
    }
    // Index 1000 is the 1001st slot, so the fill stops at exactly 1000 problems.
    EXPECT_TRUE(list.records()[1000].isEmpty());
    // Equal states at the end show that the fill drew nothing beyond the five values per slot.
    EXPECT_EQ(seeded.state(), replay.state());

    // Printing reads by position, so the test problems print with an empty list.
    w.settings().rows = 10;
    w.settings().columns = 2;
    w.printSheets(1, printer);
    EXPECT_EQ(printer.jobs.size(), 1u);
}

// Checks a sheet and its key: the key holds the sheet's problems at their
// places, each result right of its "=" reads back as the problem's result
// from the list (from slot first on), and every answer glyph is whole,
// clear of its "=", of its neighbours and of the next column.
void expectKeyOf(const RecordingPrinter::Job& sheet, const RecordingPrinter::Job& key,
                 const WorksheetLayout& layout, const ProblemList& list, std::size_t first) {
    // Yields no value unless the key repeats its sheet, so the assertion must come before the
    // first use of answers.
    const auto answers = readAnswers(sheet, key);
    ASSERT_TRUE(answers.has_value()) << "the key is its sheet with answers added";
    ASSERT_EQ(answers->size(), static_cast<std::size_t>(layout.rows * layout.columns));
    for (std::size_t p = 0; p < answers->size(); ++p) {
        SCOPED_TRACE(p);
        const AnswerReading& answer = (*answers)[p];
        EXPECT_EQ(readNumber(answer.glyphs), problemResult(list.records()[first + p]));
        // Works back from the equals sign: five advances to its left the problem begins, and whole
        // column pitches from the first column give the number. In the third column the distance
        // is two pitches, so 1 + 2 = 3.
        const std::int32_t column =
            1 + (answer.equals.rect.left - 5 * layout.advance - problemLeft(layout, 1)) /
                    layout.columnPitch;
        // The next column may begin with a tens digit, drawn one glyph width left of its first
        // cell, so the answer has to end before that.
        const std::int32_t columnEnd = problemLeft(layout, column + 1) - layout.glyphWidth;
        // Moves right glyph by glyph: each answer glyph must start beyond the right edge of the
        // one before, and the first beyond the equals sign.
        std::int32_t clearFrom = answer.equals.rect.right;
        for (const RecordingPrinter::Drawing& d : answer.glyphs) {
            EXPECT_GT(d.rect.left, clearFrom);
            EXPECT_EQ(d.rect.width(), layout.glyphWidth);
            EXPECT_EQ(d.rect.top, answer.equals.rect.top);
            EXPECT_EQ(d.rect.bottom, answer.equals.rect.bottom);
            clearFrom = d.rect.right;
        }
        EXPECT_LT(clearFrom, columnEnd) << "column " << column;
    }
}

TEST_F(WorksheetsTest, EverySheetSizeOnEveryPageIsFollowedByItsKey) {
    // One button per sheet size, and every mixed size.
    const char* const names[] = {"BitBtn4",  "BitBtn9",  "BitBtn13", "BitBtn17", "BitBtn21",
                                 "BitBtn25", "BitBtn26", "BitBtn27", "BitBtn28", "BitBtn29"};
    struct Page {
        const char* name;
        std::int32_t width, height;
    };
    const Page pages[] = {{"A4 portrait 600 dpi", 4960, 7016},
                          {"A4 landscape 600 dpi", 7016, 4960},
                          {"Letter portrait 600 dpi", 4900, 6400},
                          {"Letter landscape 600 dpi", 6400, 4900}};
    for (const Page& page : pages) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(page.name) + " " + name);
            RecordingPrinter paper(page.width, page.height);
            // Makes the first sheet start at slot 0. The five worksheet buttons named above append
            // 201 problems each, enough for two full sheets of the largest grid, 2 x 80.
            worksheets.reset();
            const Command& command = button(name).command;
            // The last argument asks for an answer key after each sheet.
            worksheets.run(command, 2, paper, {true});
            ASSERT_EQ(paper.jobs.size(), 4u);
            for (std::size_t job = 0; job < 4; ++job) {
                // Sheets and keys alternate, and the first drawing of a job tells which it is:
                // jobs 0 and 2 are sheets, 1 and 3 their keys.
                EXPECT_EQ(paper.jobs[job].drawings.at(0).picture,
                          job % 2 == 0 ? PictureId::NameLabel : PictureId::AnswerLabel);
            }
            const WorksheetSettings& s = worksheets.settings();
            const WorksheetLayout layout =
                computeWorksheetLayout(page.width, page.height, s.rows, s.columns);
            // A mixed sheet is assembled afresh: the list holds the last one.
            const bool mixed = command.kind == CommandKind::Mixed;
            const auto perSheet = static_cast<std::size_t>(s.rows * s.columns);
            // The second sheet continues the list where the first ended, at index 80 for a 20 x 4
            // grid. A mixed sheet starts at 0.
            expectKeyOf(paper.jobs[2], paper.jobs[3], layout, worksheets.problems(),
                        mixed ? 0 : perSheet);
            // The problems of a first mixed sheet are already replaced by the second sheet's, so
            // there is nothing left to compare it with.
            if (!mixed) expectKeyOf(paper.jobs[0], paper.jobs[1], layout, worksheets.problems(), 0);
        }
    }
}

TEST_F(WorksheetsTest, NegativeResultsOfTheTestFillFitOnTheSmallestAndLargestSheets) {
    // Results of a minus and two digits, the longest the fill gives.
    worksheets.fillTestProblems();
    // The lowest result the fill can give is 1 - 8 - 8 = -15, which takes three glyphs.
    struct Case {
        const char* name;
        std::int32_t width, height, rows, columns;
    };
    const Case cases[] = {
        {"A4 portrait, 20", 4960, 7016, 10, 2},      {"A4 portrait, 80", 4960, 7016, 20, 4},
        {"A4 landscape, 20", 7016, 4960, 10, 2},     {"A4 landscape, 80", 7016, 4960, 20, 4},
        {"Letter portrait, 20", 4900, 6400, 10, 2},  {"Letter portrait, 80", 4900, 6400, 20, 4},
        {"Letter landscape, 20", 6400, 4900, 10, 2}, {"Letter landscape, 80", 6400, 4900, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter paper(c.width, c.height);
        worksheets.settings().rows = c.rows;
        worksheets.settings().columns = c.columns;
        // The sheets the 1000 problems fill.
        const auto perSheet = static_cast<std::size_t>(c.rows * c.columns);
        // Rounded down so that each sheet is full: 50 sheets of 20 use all 1000 problems, 12
        // sheets of 80 use 960.
        const std::size_t sheets = 1000 / perSheet;
        worksheets.printSheets(static_cast<std::int32_t>(sheets), paper, {true});
        ASSERT_EQ(paper.jobs.size(), 2 * sheets);
        const WorksheetLayout layout = computeWorksheetLayout(c.width, c.height, c.rows, c.columns);
        int negatives = 0;
        for (std::size_t s = 0; s < sheets; ++s) {
            // The key of sheet s is the job right after it, and the sheet's problems start at s *
            // perSheet.
            expectKeyOf(paper.jobs[2 * s], paper.jobs[2 * s + 1], layout, worksheets.problems(),
                        s * perSheet);
            for (std::size_t p = 0; p < perSheet; ++p) {
                // Below -9 means a minus and two digits; the comparison adds 1 or 0.
                negatives += *problemResult(worksheets.problems().records()[s * perSheet + p]) < -9;
            }
        }
        // Without such a result the widest answers would have gone unchecked and the test would
        // pass for nothing.
        EXPECT_GT(negatives, 0) << "the fill gives results below -9";
    }
}

TEST_F(WorksheetsTest, WithoutKeysThePlannedSheetsAreTheSheets) {
    struct Planning final : RecordingPrinter {
        // Notes the number of jobs announced for each command, to be compared with those that
        // arrive.
        void beginCommand(std::int32_t n) override { planned.push_back(n); }
        std::vector<std::int32_t> planned;
    } p;
    worksheets.run(button("BitBtn4").command, 2, p);
    worksheets.run(button("BitBtn4").command, 2, p, {true});
    worksheets.run(button("BitBtn26").command, 3, p, {true});
    // Keys double the plan: two sheets without keys are 2 jobs, two with keys 4, and three mixed
    // sheets with keys 6.
    EXPECT_EQ(p.planned, (std::vector<std::int32_t>{2, 4, 6}));
    EXPECT_EQ(p.jobs.size(), 2u + 4u + 6u);
}

TEST_F(WorksheetsTest, RandomDigitsFallIntoSixColumns) {
    const auto digits = worksheets.randomDigits();
    std::map<std::int32_t, int> perColumn;
    for (const RandomDigit& d : digits) {
        ++perColumn[d.x];
        EXPECT_GE(d.digit, 0);
        EXPECT_LE(d.digit, 9);
        // The top place of the first column stays free, which is why that column holds 19 digits
        // and the others up to the fifth hold 20.
        EXPECT_FALSE(d.x == 40 && d.y == 0);
    }
    // Adds up to 100 digits, spread as the numbers 1 to 100 are with 20 places to a column: 1 to
    // 19 fall in the first, and 100 stands alone at the top of the sixth.
    EXPECT_EQ(perColumn, (std::map<std::int32_t, int>{
                             {40, 19}, {140, 20}, {240, 20}, {340, 20}, {440, 20}, {540, 1}}));
    EXPECT_EQ(digits.back().x, 540);
    EXPECT_EQ(digits.back().y, 0);
}

}  // namespace
}  // namespace horomi
