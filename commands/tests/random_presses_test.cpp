/*
 * Runs long random sequences of button presses, box edits and direct list operations on one
 * Worksheets object and checks the outcome after each. Printing goes to a printer that, as a sheet
 * ends, turns the drawn glyphs back into problems by their positions and compares them with the
 * list's records at that moment. The test tells the printer beforehand which sheet comes next and
 * whether a mixed quota applies, so both must be set before an operation prints. The operations
 * and the program's own random numbers come from one seed, which is traced so that a failing run
 * can be repeated.
 */
#include "commands/worksheets.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "printing/testing/recording_printer.h"
#include "printing/testing/sheet_reading.h"
#include "printing/worksheet_layout.h"
#include "problems/testing/problem_key.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// The code a glyph shows; -1 for a picture that is no glyph, which no cell
// holds.
std::int32_t codeOf(PictureId id) { return codeShownBy(id).value_or(-1); }

using F = Family;
constexpr std::array<Family, kFamilyCount> kAllFamilies{
    F::TwoPlusTwoPlusTwo,      F::NinePlusOnePlusTwo,     F::NineMinusTwoMinusTwo,
    F::TenMinusTwoMinusTwo,    F::TwelveMinusTwoMinusTwo, F::NineMinusThreePlusTwo,
    F::ThreePlusThreeMinusTwo, F::NinePlusOneMinusTwo,    F::TenMinusThreePlusTwo,
    F::TwelveMinusTwoPlusTwo};

// A printer that reads every finished sheet back into problems, by the
// places its glyphs were drawn at, and checks them against the list as it
// stands while the sheet is printed.
class CheckingPrinter final : public RecordingPrinter {
public:
    // Has to be called before the first sheet ends, because checkSheet follows this pointer
    // without testing it. The printer does not own the object.
    void watch(const Worksheets& worksheets) { m_worksheets = &worksheets; }

    // The base class finishes the job first, so jobs.back() is the sheet just completed. Clearing
    // the jobs afterwards keeps thousands of sheets from piling up in memory.
    void endDoc() override {
        RecordingPrinter::endDoc();
        checkSheet(jobs.back());
        ++sheetsPrinted;
        jobs.clear();
    }

    // Set by the test before each print: the sheet that comes next and whether
    // the sheets are mixed ones.
    std::int64_t nextSheet = 0;
    const MixQuota* mixed = nullptr;
    std::int64_t sheetsPrinted = 0;

private:
    // Returns void because the ASSERT macros need it. A failed one leaves only this function, so
    // endDoc and the command go on and the test's loop has to notice the failure.
    void checkSheet(const Job& job) {
        const WorksheetSettings& s = m_worksheets->settings();
        const ProblemList& list = m_worksheets->problems();
        const WorksheetLayout layout =
            computeWorksheetLayout(pageWidth(), pageHeight(), s.rows, s.columns);
        // Keyed by the top left corner. Two drawings at one corner collapse into one entry, which
        // the glyph count at the end brings to light.
        std::map<std::pair<std::int32_t, std::int32_t>, PictureId> at;
        for (const Drawing& d : job.drawings) {
            if (codeShownBy(d.picture)) {
                ASSERT_EQ(d.rect.width(), layout.glyphWidth);
            }
            at[{d.rect.left, d.rect.top}] = d.picture;
        }
        // A mixed sheet is assembled afresh in the list, so its problems start at slot 0 however
        // many sheets came before. Worksheet sheets follow one another through the list.
        const std::int64_t sheet = mixed ? 0 : nextSheet++;
        std::set<ProblemKey> distinct;
        // Starts at the three drawings a sheet carries besides its problems.
        std::size_t glyphs = 3;
        for (std::int32_t r = 1; r <= s.rows; ++r) {
            for (std::int32_t c = 1; c <= s.columns; ++c) {
                // Zero-based slot, row by row. On the second sheet (sheet 1) of a 10 x 3 grid, row
                // 2, column 1 gives 30 + 3 + 0 = 33, which is slot 34.
                const std::int64_t index =
                    sheet * s.rows * s.columns + std::int64_t{r - 1} * s.columns + c - 1;
                const std::int32_t x = problemLeft(layout, c);
                const std::int32_t y = rowTop(layout, r);
                // The sixth cell stands five advances from the first and is filled in every
                // problem, so a picture there tells whether the problem was drawn.
                const bool drawn = at.count({x + 5 * layout.advance, y}) != 0;
                // The capacity is tested first so that records() is not indexed past its end when
                // the sheets run beyond the list.
                if (index >= kProblemCapacity ||
                    list.records()[static_cast<std::size_t>(index)].isEmpty()) {
                    ASSERT_FALSE(drawn) << "an empty slot was drawn: " << index;
                    continue;
                }
                ASSERT_TRUE(drawn) << "a problem is missing: " << index;
                const ProblemRecord& want = list.records()[static_cast<std::size_t>(index)];
                std::array<std::int32_t, 6> cells{};
                for (std::int32_t i = 0; i < 6; ++i) {
                    const std::int32_t units = codeOf(at.at({x + i * layout.advance, y}));
                    // Only the first number can have two digits; its tens digit stands one glyph
                    // width left of the cell. For 12, the 1 is found at x - glyphWidth and the 2
                    // at x, giving 1 * 10 + 2.
                    const auto tens = i == 0 ? at.find({x - layout.glyphWidth, y}) : at.end();
                    cells[static_cast<std::size_t>(i)] =
                        tens == at.end() ? units : codeOf(tens->second) * 10 + units;
                    glyphs += tens == at.end() ? 1u : 2u;
                }
                const ProblemRecord got{cells[0], cells[1], cells[2], cells[3],
                                        cells[4], cells[5], 0};
                ASSERT_EQ(keyOf(got), keyOf(want)) << "slot " << index + 1;
                ASSERT_EQ(got.eq, CodeEquals);
                distinct.insert(keyOf(got));
            }
        }
        ASSERT_EQ(glyphs, job.drawings.size()) << "a glyph was drawn that belongs to no problem";
        if (mixed) {
            // A repeated problem leaves the set smaller than the quota's total.
            ASSERT_EQ(distinct.size(), static_cast<std::size_t>(mixed->total)) << "a problem twice";
        }
    }

    const Worksheets* m_worksheets = nullptr;
};

void checkInvariants(const Worksheets& w) {
    const ProblemList& list = w.problems();
    // nextFree counts slots from 1, so an empty list gives 1 and a full one kProblemCapacity + 1.
    ASSERT_GE(list.nextFree(), 1);
    ASSERT_LE(list.nextFree(), kProblemCapacity + 1);
}

// Buttons of one kind from the one table.
std::vector<const Command*> commandsOf(CommandKind kind) {
    std::vector<const Command*> commands;
    for (const ButtonRow& button : kButtons) {
        if (button.command.kind == kind) commands.push_back(&button.command);
    }
    return commands;
}

TEST(RandomPresses, TenThousandOperationsKeepEveryInvariant) {
    const std::uint64_t seed = testSeed();
    SCOPED_TRACE(seedTrace(seed));
    Splitmix64Seeds seeds(seed);
    RandomSource random(seeds);
    random.reseed();
    const GlyphSet glyphs;
    std::string box = "1";
    Worksheets worksheets(random, glyphs);
    CheckingPrinter printer;
    printer.watch(worksheets);
    worksheets.reset();

    const std::vector<const Command*> worksheetCommands = commandsOf(CommandKind::Worksheet);
    const std::vector<const Command*> mixedCommands = commandsOf(CommandKind::Mixed);
    // The picks below take a remainder by these sizes, which must not be zero.
    ASSERT_EQ(worksheetCommands.size(), 40u);
    ASSERT_EQ(mixedCommands.size(), 5u);
    std::mt19937 pick(static_cast<std::mt19937::result_type>(seed));
    // Mixes negative, zero and usable counts with texts that are no whole number and one too large
    // for 32 bits.
    const char* counts[] = {"-5", "-4", "-3", "-2", "-1",  "0",   "1",  "2",
                            "3",  "4",  "5",  "",   "abc", "1.5", "+2", "99999999999"};
    // What the window does with the box around a press: read it once, then
    // show what the command leaves there.
    auto press = [&](const Command& command) {
        // Read before the box changes: a mixed command puts "1" there, and the count typed would
        // be lost.
        const std::int32_t sheets = readSpinText(box);
        box = sheetCountTextAfter(command, box);
        worksheets.run(command, sheets, printer);
    };
    constexpr int kOperations = 10000;
    for (int op = 0; op < kOperations; ++op) {
        const auto what = pick() % 100;
        printer.nextSheet = 0;
        printer.mixed = nullptr;
        if (what < 45) {
            press(*worksheetCommands[pick() % worksheetCommands.size()]);
        } else if (what < 55) {
            const Command& command = *mixedCommands[pick() % mixedCommands.size()];
            // Looked up before the press, since the sheets are checked while it runs and the press
            // sets the selected size back to 1.
            printer.mixed =
                mixQuotaFor(command.mixSizeIndex == 0 ? worksheets.settings().mixSizeIndex
                                                      : command.mixSizeIndex);
            press(command);
            ASSERT_EQ(box, "1");
            ASSERT_EQ(worksheets.settings().mixSizeIndex, 1);
        } else if (what < 75) {
            box = counts[pick() % std::size(counts)];
        } else if (what < 80) {
            worksheets.clearProblems();
        } else if (what < 84) {
            // The fill writes records but leaves nextFree at 1, which is why checkSheet goes by
            // the records and not by the list's count.
            worksheets.fillTestProblems();
        } else if (what < 92) {
            worksheets.shuffleProblems();
        } else if (what < 97) {
            worksheets.appendFamily(kAllFamilies[pick() % kAllFamilies.size()]);
        } else {
            worksheets.printSheets(readSpinText(box), printer);
        }
        checkInvariants(worksheets);
        // Failed assertions in the helpers and in the printer do not end this loop by themselves.
        // Stopping here names the first operation that went wrong.
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "after operation " << op;
        }
    }
    // Guards against a run that passes because hardly a sheet was printed.
    EXPECT_GT(printer.sheetsPrinted, 1000);
    std::printf("random presses: %d operations, %lld sheets checked\n", kOperations,
                static_cast<long long>(printer.sheetsPrinted));
}

}  // namespace
}  // namespace horomi
