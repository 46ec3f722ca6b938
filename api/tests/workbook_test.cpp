/*
 * Checks that a workbook prints what the worksheets beneath it would, and that its state survives
 * as text. Press sequences run on a workbook and on a bare Worksheets from equal seeds, and the
 * recorded drawings are compared. The state tests either restore a saved text and press on, or
 * damage it and expect the target to stay as it was. Presses must come in the same order on both
 * sides, since each starts from the state the last one left.
 */
#include "api/workbook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/count_text.h"
#include "commands/testing/button_lookup.h"
#include "commands/worksheet_settings.h"
#include "printing/error.h"
#include "printing/testing/case_names.h"
#include "printing/testing/recording_printer.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// countText is the raw text of the box, before normalisation, so full-width digits, letters and an
// empty string are all allowed.
struct PressStep {
    std::string_view button;
    std::string_view countText;
    bool answerKeys;
};

// The steps run in order on one workbook, so a later press works on the list, settings and random
// state left by the earlier ones.
struct PressCase {
    const char* name;
    std::vector<PressStep> steps;
};

// Worksheet buttons (BitBtn4: 20 problems, BitBtn22: 80, BitBtn44: one
// family) and the mixed buttons of every size (BitBtn25..29).
const PressCase kPressCases[] = {
    {"one worksheet", {{"BitBtn4", "1", false}}},
    {"worksheets with keys and full-width counts",
     {{"BitBtn4", "２", true}, {"BitBtn4", "3", true}}},
    {"worksheets then mixed", {{"BitBtn4", "1", false}, {"BitBtn29", "2", true}}},
    {"every mixed size",
     {{"BitBtn25", "1", false},
      {"BitBtn26", "1", false},
      {"BitBtn27", "1", true},
      {"BitBtn28", "1", false},
      {"BitBtn29", "1", true}}},
    {"worksheets until the list is full",
     {{"BitBtn22", "1", false},
      {"BitBtn44", "1", false},
      {"BitBtn22", "2", true},
      {"BitBtn22", "1", false}}},
    {"a count that reads as nothing", {{"BitBtn4", "abc", false}, {"BitBtn29", "", true}}},
};

// The button the table gives a name, for readers of the table above.
TEST(WorkbookButtons, TheTableNamesTheButtonsThePressesUse) {
    for (const PressCase& c : kPressCases) {
        for (const PressStep& step : c.steps) {
            EXPECT_NO_THROW(buttonIndex(step.button)) << step.button;
        }
    }
}

class WorkbookPress : public ::testing::TestWithParam<PressCase> {
protected:
    // Declared before trace because members are initialised in order and the trace text is built
    // from the seed; a failing check then reports the seed to repeat.
    const std::uint64_t seed = testSeed();
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, seedTrace(seed)};
    const GlyphSet glyphs;
};

// The same presses through the workbook and straight through Worksheets, as
// the window ran them before: the same sheets, drawing for drawing, and the
// same text left in the box.
TEST_P(WorkbookPress, MakesTheSheetsOfWorksheetsForTheSameSeed) {
    Splitmix64Seeds workbookSeeds(seed);
    Workbook workbook(workbookSeeds, glyphs);
    Splitmix64Seeds directSeeds(seed);
    RandomSource random(directSeeds);
    Worksheets direct(random, glyphs);
    // The workbook's constructor resets its worksheets, so the bare ones need the same reset to
    // start level.
    direct.reset();

    for (const PressStep& step : GetParam().steps) {
        RecordingPrinter viaWorkbook;
        RecordingPrinter viaWorksheets;
        const std::size_t index = buttonIndex(step.button);
        const std::string after =
            workbook.press(index, step.countText, RunOptions{step.answerKeys}, viaWorkbook);
        const Command& command = kButtons[index].command;
        // press() normalises the text itself, so the direct path has to do it here.
        const std::string typed = normalizeCountText(step.countText);
        direct.run(command, readSpinText(typed), viaWorksheets, RunOptions{step.answerKeys});

        EXPECT_EQ(after, sheetCountTextAfter(command, typed)) << step.button;
        // Fatal on a mismatch, because the loop below indexes both job lists with one counter.
        ASSERT_EQ(viaWorkbook.jobs.size(), viaWorksheets.jobs.size()) << step.button;
        for (std::size_t job = 0; job < viaWorkbook.jobs.size(); ++job) {
            EXPECT_EQ(viaWorkbook.jobs[job].drawings, viaWorksheets.jobs[job].drawings)
                << step.button << " job " << job;
        }
    }
    // Equal random states also catch an extra or missing draw that left no mark on the sheets.
    EXPECT_EQ(workbook.random().state(), random.state());
}

INSTANTIATE_TEST_SUITE_P(Presses, WorkbookPress, ::testing::ValuesIn(kPressCases), NamedByRow{});

TEST(WorkbookPressErrors, AButtonPastTheTableIsAnError) {
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(1);
    Workbook workbook(seeds, glyphs);
    RecordingPrinter printer;
    // size() is the first index past the table. The lookup throws before the worksheets run, so
    // the printer gets no job.
    EXPECT_THROW(workbook.press(kButtons.size(), "1", {}, printer), Error);
    EXPECT_TRUE(printer.jobs.empty());
}

TEST(WorkbookPressErrors, APrinterFailurePropagatesAndTheCountTextRuleStillHolds) {
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(1);
    Workbook workbook(seeds, glyphs);
    RecordingPrinter printer;
    printer.failOnEndDoc = 0;
    EXPECT_THROW(workbook.press(buttonIndex("BitBtn4"), "2", {}, printer), Error);
    // The mixed button puts the count back to 1, while the worksheet button keeps it, with the
    // full-width digit normalised to 5.
    EXPECT_EQ(countTextAfter(kButtons[buttonIndex("BitBtn29")].command, "５"), "1");
    EXPECT_EQ(countTextAfter(kButtons[buttonIndex("BitBtn4")].command, "５"), "5");
}

class WorkbookState : public ::testing::Test {
protected:
    WorkbookState() : seeds(seed), workbook(seeds, glyphs) {
        RecordingPrinter printer;
        // A state with a list, a filled mix buffer, settings of a worksheet
        // button, a glyph selected and slots past the list written.
        workbook.worksheets().fillTestProblems();
        workbook.press(buttonIndex("BitBtn29"), "1", {}, printer);
        workbook.press(buttonIndex("BitBtn4"), "1", {}, printer);
        workbook.worksheets().selectGlyph();
    }

    // The sheets of the same further presses on a workbook.
    std::vector<RecordingPrinter::Job> nextSheets(Workbook& s) {
        RecordingPrinter printer;
        s.press(buttonIndex("BitBtn4"), "1", RunOptions{true}, printer);
        s.press(buttonIndex("BitBtn27"), "2", RunOptions{true}, printer);
        return printer.jobs;
    }

    const std::uint64_t seed = testSeed();
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, seedTrace(seed)};
    // glyphs and seeds stand before workbook, which refers to both, so they are built before it
    // and destroyed after it.
    const GlyphSet glyphs;
    Splitmix64Seeds seeds;
    Workbook workbook;
};

TEST_F(WorkbookState, ARestoredWorkbookGoesOnAsTheOneItWasSavedFrom) {
    const std::string state = workbook.saveState();
    // Saved and restored the state is the same, whatever the seed source.
    Splitmix64Seeds otherSeeds(seed + 1);
    // The different seed shows that the random state comes from the text and not from the new
    // workbook's own seeding.
    Workbook restored(otherSeeds, glyphs);
    ASSERT_TRUE(restored.restoreState(state));
    EXPECT_EQ(restored.saveState(), state);
    EXPECT_EQ(restored.worksheets().problems().records(),
              workbook.worksheets().problems().records());
    // Compared on its own because slots past the list are written too, so the records do not tell
    // where the list ends.
    EXPECT_EQ(restored.worksheets().problems().nextFree(),
              workbook.worksheets().problems().nextFree());
    EXPECT_EQ(restored.worksheets().mixBuffer(), workbook.worksheets().mixBuffer());
    // Both workbooks use the fixture's glyphs, so equal pointers mean the same picture.
    EXPECT_EQ(restored.worksheets().glyphSelection().glyph,
              workbook.worksheets().glyphSelection().glyph);

    // Over seeds at the same point, it makes the same further sheets.
    Splitmix64Seeds seedsAtSave = seeds;
    Workbook continued(seedsAtSave, glyphs);
    ASSERT_TRUE(continued.restoreState(state));
    // The seed source had to be copied before this call, which may draw from the original through
    // workbook.
    const auto expected = nextSheets(workbook);
    const auto actual = nextSheets(continued);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t job = 0; job < actual.size(); ++job) {
        EXPECT_EQ(actual[job].drawings, expected[job].drawings) << "job " << job;
    }
}

struct BrokenState {
    const char* name;
    std::string (*breakState)(const std::string& state);
};

// The header is 14 characters long and its newline is the 15th, so substr(14) keeps the newline
// and substr(15) starts at the random state. The header alone passes the header check and fails on
// the first number.
const BrokenState kBrokenStates[] = {
    {"empty", [](const std::string&) { return std::string(); }},
    {"another header", [](const std::string& s) { return "horomi-state 2" + s.substr(14); }},
    {"header alone", [](const std::string&) { return std::string("horomi-state 1\n"); }},
    {"cut short", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
    {"last number cut", [](const std::string& s) { return s.substr(0, s.size() - 3); }},
    {"junk after the end", [](const std::string& s) { return s + "7\n"; }},
    {"a letter in a number",
     [](const std::string& s) {
         std::string t = s;
         t[t.find('\n') + 1] = 'x';
         return t;
     }},
    {"rows of zero",
     [](const std::string& s) {
         // The second line after the header is the grid's rows.
         const std::size_t rows = s.find('\n', s.find('\n') + 1) + 1;
         // Only the digits of this line are replaced, so the number of values stays right and it
         // is the range check on rows that refuses the text.
         return s.substr(0, rows) + "0" + s.substr(s.find('\n', rows));
     }},
    {"a slot past the list's end",
     [](const std::string& s) {
         std::string t = s;
         // The lines before the records hold a single number each, so the first match is a record
         // line. The match begins at the newline, so at + 1 replaces the index alone and leaves
         // its seven fields.
         const std::size_t at = t.find("\n0 ");  // slot 0 of the list
         return t.replace(at + 1, 1, "1500");
     }},
    {"a negative random state",
     [](const std::string& s) { return "horomi-state 1\n-" + s.substr(15); }},
};

class WorkbookBrokenState : public ::testing::TestWithParam<BrokenState> {};

TEST_P(WorkbookBrokenState, RestoresNothing) {
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(42);
    Workbook saved(seeds, glyphs);
    RecordingPrinter printer;
    saved.press(buttonIndex("BitBtn29"), "1", {}, printer);
    const std::string broken = GetParam().breakState(saved.saveState());

    Splitmix64Seeds otherSeeds(43);
    Workbook target(otherSeeds, glyphs);
    // Seeds and button differ from the saved workbook's, so a restore that took over part of the
    // text would show in the second saveState().
    target.press(buttonIndex("BitBtn4"), "1", {}, printer);
    const std::string before = target.saveState();
    EXPECT_FALSE(target.restoreState(broken));
    EXPECT_EQ(target.saveState(), before);
}

INSTANTIATE_TEST_SUITE_P(States, WorkbookBrokenState, ::testing::ValuesIn(kBrokenStates),
                         NamedByRow{});

}  // namespace
}  // namespace horomi
