/*
 * Runs the worksheet commands against a recording printer and checks the settings, the problem
 * list and the print jobs they leave. The fixture's random source is built on the system clock, so
 * most checks compare counts and sets of problems; the test that compares exact values sets the
 * generator's state itself. Problems are traced back to their family through an index made by
 * running each family alone. The box text must be set before a command runs, because the sheet
 * count is read from it during the run.
 */
#include "worksheets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "recording_printer.h"
#include "scripted_clock.h"

namespace horomi {
namespace {

using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
// eq and spare are left out: records with the same numbers and operators count as the same
// problem.
Key keyOf(const ProblemRecord& r) { return {r.num1, r.op1, r.num2, r.op2, r.num3}; }

// Which family each problem belongs to.
const std::map<Key, Family>& familyIndex() {
    // Built on the first call and shared by later ones. A problem made by two families would stay
    // under the later one.
    static const std::map<Key, Family> index = [] {
        std::map<Key, Family> m;
        for (std::size_t f = 0; f < kFamilyCount; ++f) {
            // A fresh list for each family, so that records 0 to count - 1 all come from family f.
            ProblemList list;
            kProblemFamilies[f].run(list);
            for (std::int32_t i = 0; i < list.count(); ++i)
                m[keyOf(list.records[static_cast<std::size_t>(i)])] = static_cast<Family>(f);
        }
        return m;
    }();
    return index;
}

class WorksheetsTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so random, printer, glyphs and box exist
    // before worksheets refers to them.
    WorksheetsTest() : random(clock), worksheets(random, printer, glyphs, box) {
        worksheets.FormCreate();
    }

    // Counts a picture that the tests expect once per printed problem: 20 of them make a full 10 x
    // 2 sheet.
    std::size_t problemsOnJob(std::size_t job) const { return printer.count(job, PictureId::Image13); }

    SystemClock clock;
    RandomSource random;
    RecordingPrinter printer;
    GlyphSet glyphs;
    PlainTextBox box{"1"};
    Worksheets worksheets;
};

TEST_F(WorksheetsTest, CommandTableMatchesItsButtons) {
    std::set<std::string_view> controls;
    for (const WorksheetCommand& c : kWorksheetCommands) {
        controls.insert(c.control);
        // A caption ends in the number of problems per sheet: "9-2-2 20" gives "20", which must
        // equal 10 * 2.
        EXPECT_EQ(std::to_string(c.rows * c.columns),
                  c.caption.substr(c.caption.size() - 2)) << c.control;
    }
    EXPECT_EQ(controls.size(), kWorksheetCommandCount);
    // A row's total is the sum of its families: BitBtn4 runs those of BitBtn30 and BitBtn34, 120 +
    // 81 = 201. Controls not listed here are skipped in the loop below.
    const std::map<std::string_view, std::int32_t> perPress{
        {"BitBtn4", 201}, {"BitBtn5", 246}, {"BitBtn6", 366}, {"BitBtn7", 285},
        {"BitBtn30", 120}, {"BitBtn34", 81}, {"BitBtn31", 120}, {"BitBtn35", 45},
        {"BitBtn39", 81}, {"BitBtn32", 240}, {"BitBtn36", 45}, {"BitBtn40", 81},
        {"BitBtn33", 204}, {"BitBtn37", 81}};
    for (const WorksheetCommand& c : kWorksheetCommands) {
        if (auto it = perPress.find(c.control); it != perPress.end()) {
            EXPECT_EQ(c.problemCount(), it->second) << c.control;
        }
    }
}

TEST_F(WorksheetsTest, EveryCommandSetsItsSizeAppendsItsFamiliesAndPrints) {
    for (const WorksheetCommand& command : kWorksheetCommands) {
        SCOPED_TRACE(std::string(command.control));
        // Empties the list, so that the counts below belong to this command alone.
        worksheets.FormCreate();
        printer.jobs.clear();
        box.setText("2");
        worksheets.run(command);

        const WorksheetSettings& s = worksheets.settings();
        EXPECT_EQ(s.rows, command.rows);
        EXPECT_EQ(s.columns, command.columns);
        const ProblemList& list = worksheets.problems();
        ASSERT_EQ(list.count(), command.problemCount());
        // The display follows the next free position, counted from 1: 201 problems leave it at
        // 202.
        EXPECT_EQ(s.counterDisplay, command.problemCount() + 1);
        std::map<Family, std::int32_t> perFamily;
        for (std::int32_t i = 0; i < list.count(); ++i)
            ++perFamily[familyIndex().at(keyOf(list.records[static_cast<std::size_t>(i)]))];
        // operator[] adds a missing family with 0, which fails here; the size check after the loop
        // catches a family that should not have run.
        for (const Family f : command.families()) EXPECT_EQ(perFamily[f], family(f).count);
        EXPECT_EQ(perFamily.size(), command.familyCount);

        ASSERT_EQ(printer.jobs.size(), 2u);
        // The second sheet takes what is left, up to a full sheet: BitBtn45 has 45 problems at 30
        // a sheet, so job 1 prints 15.
        const auto perSheet = static_cast<std::size_t>(command.rows * command.columns);
        EXPECT_EQ(problemsOnJob(0), perSheet);
        EXPECT_EQ(problemsOnJob(1),
                  std::min(perSheet, static_cast<std::size_t>(list.count()) - perSheet));
    }
}

TEST_F(WorksheetsTest, ASheetCountThatIsNotPositivePrintsNothingButStillAppends) {
    for (const char* text : {"0", "-3", "", "abc", "1.5"}) {
        box.setText(text);
        printer.jobs.clear();
        worksheets.run(kWorksheetCommands[0]);
        EXPECT_TRUE(printer.jobs.empty()) << text;
        EXPECT_EQ(box.text(), text);
    }
    EXPECT_EQ(worksheets.problems().count(), 5 * 201);
}

TEST_F(WorksheetsTest, ProblemsAccumulateAcrossCommandsUntilTheyWouldNotFit) {
    const WorksheetCommand& minusPlus = kWorksheetCommands[10];  // BitBtn6, 366 a press
    ASSERT_EQ(minusPlus.control, "BitBtn6");
    for (int press = 1; press <= 4; ++press) {
        worksheets.run(minusPlus);
        EXPECT_EQ(worksheets.problems().count(), 366 * press);
    }
    // The fifth press would need 1830 slots: the list starts afresh.
    worksheets.run(minusPlus);
    EXPECT_EQ(worksheets.problems().count(), 366);
    EXPECT_EQ(worksheets.problems().nextFree, 367);

    // 7 and 40 share no factor, so the indices 0, 7, 14, 21, 28, 35, 2 and so on reach every
    // command within 40 presses.
    for (int press = 0; press < 50; ++press) {
        worksheets.run(kWorksheetCommands[static_cast<std::size_t>(press * 7) % kWorksheetCommandCount]);
        // A full list leaves nextFree one past the capacity, hence the + 1.
        ASSERT_LE(worksheets.problems().nextFree, kProblemCapacity + 1);
    }
}

TEST_F(WorksheetsTest, MixedCommandsPrintFreshQuotaSheets) {
    worksheets.run(kWorksheetCommands[0]);  // what an earlier command leaves
    for (const MixedCommand& command : kMixedCommands) {
        SCOPED_TRACE(std::string(command.control));
        // "20" has index 0 and prints the selected size, which is 1 after FormCreate and after
        // each of the other mixed commands.
        const std::int32_t index = command.mixSizeIndex == 0 ? 1 : command.mixSizeIndex;
        const MixQuota& quota = *mixQuotaFor(index);
        printer.jobs.clear();
        box.setText("3");
        worksheets.run(command);

        EXPECT_EQ(box.text(), "1");
        EXPECT_EQ(worksheets.settings().mixSizeIndex, 1);
        EXPECT_EQ(worksheets.settings().rows, quota.rows);
        EXPECT_EQ(worksheets.settings().columns, quota.columns);
        ASSERT_EQ(printer.jobs.size(), 3u);
        for (std::size_t job = 0; job < 3; ++job)
            EXPECT_EQ(problemsOnJob(job), static_cast<std::size_t>(quota.total));

        // Only the third sheet is left in the list: each sheet replaces the one before, and the
        // first replaced the 201 problems from above.
        const ProblemList& list = worksheets.problems();
        ASSERT_EQ(list.count(), quota.total);
        std::set<Key> distinct;
        std::array<std::int32_t, kFamilyCount> perFamily{};
        for (std::int32_t i = 0; i < list.count(); ++i) {
            const ProblemRecord& r = list.records[static_cast<std::size_t>(i)];
            distinct.insert(keyOf(r));
            ++perFamily[static_cast<std::size_t>(familyIndex().at(keyOf(r)))];
        }
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(quota.total));
        for (std::size_t f = 0; f < kFamilyCount; ++f) EXPECT_EQ(perFamily[f], quota.quota(f));
    }
}

TEST_F(WorksheetsTest, MixedCommandWithNoSheetsOnlySetsTheSize) {
    worksheets.run(kWorksheetCommands[0]);
    const auto before = worksheets.problems().records;
    box.setText("abc");
    printer.jobs.clear();
    worksheets.run(kMixedCommands[3]);  // "60": 20 x 3
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(box.text(), "1");
    EXPECT_EQ(worksheets.settings().rows, 20);
    EXPECT_EQ(worksheets.settings().columns, 3);
    EXPECT_EQ(worksheets.problems().records, before);
}

TEST_F(WorksheetsTest, FailedPrintingKeepsWhatWasDoneAndResetsTheMixedSize) {
    // Counted from 0: the first job finishes and the second throws at its end.
    printer.failOnEndDoc = 1;
    box.setText("3");
    EXPECT_THROW(worksheets.run(kMixedCommands[4]), Error);  // "80"
    EXPECT_EQ(printer.finishedJobs(), 1u);
    EXPECT_EQ(worksheets.settings().mixSizeIndex, 1);
    EXPECT_EQ(box.text(), "1");
    // The second sheet was assembled before its printing failed, so it is what the list holds; the
    // third was never made.
    EXPECT_EQ(worksheets.problems().count(), 80);

    printer.jobs.clear();
    printer.failOnEndDoc.reset();
    printer.failOnPageSize = true;
    box.setText("1");
    EXPECT_THROW(worksheets.run(kWorksheetCommands[1]), Error);
    // Problems are appended before printing starts, so the failure leaves the new 201 behind the
    // 80 mixed ones.
    EXPECT_EQ(worksheets.problems().count(), 80 + 201);
    EXPECT_EQ(worksheets.settings().columns, 3);
    EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(WorksheetsTest, AnUnknownMixedSizePrintsNothing) {
    worksheets.settings().mixSizeIndex = 9;
    worksheets.PrintMixedWorksheets();
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(box.text(), "1");
}

TEST_F(WorksheetsTest, FillTestProblemsDrawsFiveValuesPerSlotInOrder) {
    ScriptedClock fixed;
    RandomSource seeded(fixed);
    Worksheets w(seeded, printer, glyphs, box);
    w.FormCreate();
    // Both generators start from the same state, so replay gives the values FillTestProblems drew,
    // as long as they are asked for in the same order.
    seeded.setState(2010);
    RandomSource replay(fixed);
    replay.setState(2010);

    w.FillTestProblems();
    const ProblemList& list = w.problems();
    // The records are written directly, without moving the counter, so the list still counts as
    // empty.
    EXPECT_EQ(list.nextFree, 1);
    for (std::size_t i = 0; i < 1000; ++i) {
        const ProblemRecord& r = list.records[i];
        ASSERT_EQ(r.num1, replay.randomBelow(18) + 1);
        ASSERT_EQ(r.num2, replay.randomBelow(8) + 1);
        ASSERT_EQ(r.num3, replay.randomBelow(8) + 1);
        ASSERT_EQ(r.op1, replay.randomReal() >= 0.5 ? CodeMinus : CodePlus);
        ASSERT_EQ(r.op2, replay.randomReal() >= 0.5 ? CodeMinus : CodePlus);
        ASSERT_EQ(r.eq, CodeEquals);
        ASSERT_EQ(r.spare, 0);
    }
    EXPECT_TRUE(list.records[1000].isEmpty());
    // Equal states show that the fill made its five draws per slot and no others.
    EXPECT_EQ(seeded.state(), replay.state());

    // Printing reads by position, so the test problems print with an empty list.
    box.setText("1");
    w.settings().rows = 10;
    w.settings().columns = 2;
    w.PrintWorksheets();
    EXPECT_EQ(printer.jobs.size(), 1u);
}

TEST_F(WorksheetsTest, RandomDigitsFallIntoSixColumns) {
    const auto digits = worksheets.DrawRandomDigits();
    std::map<std::int32_t, int> perColumn;
    for (const RandomDigit& d : digits) {
        ++perColumn[d.x];
        EXPECT_GE(d.digit, 0);
        EXPECT_LE(d.digit, 9);
        EXPECT_FALSE(d.x == 40 && d.y == 0);
    }
    // x is i / 20 * 100 + 40 for i from 1 to 100. Positions 1 to 19 give 40, hence 19 there, and
    // 100 alone gives 540.
    EXPECT_EQ(perColumn, (std::map<std::int32_t, int>{{40, 19}, {140, 20}, {240, 20}, {340, 20}, {440, 20}, {540, 1}}));
    EXPECT_EQ(digits.back().x, 540);
    EXPECT_EQ(digits.back().y, 0);
}

}  // namespace
}  // namespace horomi
