#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/worksheet_settings.h"
#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "problems/mixed_worksheet.h"
#include "problems/problem_families.h"
#include "problems/problem_list.h"
#include "problems/random_source.h"

namespace horomi {

// A digit that the developer routine writes onto the window.
struct RandomDigit {
    std::int32_t x;
    std::int32_t y;
    std::int32_t digit;
};

// How a command prints, beyond its own settings.
struct RunOptions {
    // Every sheet is followed by its answer sheet.
    bool answerKeys = false;
};

// Everything the window's commands do, without the window: the problem list,
// the mix buffer, the settings and the glyph selection of the run, and the
// operations behind every button. The sheet count comes in as a number, read
// from the box once per command; sheets go to the printer passed in. Errors
// of the printer propagate as Error; what was done before stays done.
//
// Not thread-safe, and not tied to one thread: one thread at a time. The
// window hands it to a print run's thread for the whole of a command (run,
// printSheets) and waits meanwhile; that is safe because the window takes no
// input during a run, so nothing else reads or changes it until the run's
// thread has ended (its join orders the changes before the window's next read).
class Worksheets {
public:
    Worksheets(RandomSource& random, const GlyphSet& glyphs);
    Worksheets(const Worksheets&) = delete;
    Worksheets& operator=(const Worksheets&) = delete;

    // The start state: an empty list, an empty mix buffer, mixed size 1.
    void reset();

    // A worksheet or mixed button; a printer settings command does nothing here.
    void run(const Command& command, std::int32_t sheetCount, Printer& printer,
             RunOptions options = {});

    // Worksheet button: set the grid, append the families, shuffle, print.
    // When the families do not fit into the free slots the list is emptied
    // first, so that the sheets show this command's kinds of problem.
    void runWorksheetCommand(const Command& command, std::int32_t sheetCount, Printer& printer,
                             RunOptions options = {});

    // Mixed sheets of the selected size, each assembled afresh and printed
    // as one sheet.
    void printMixedWorksheets(std::int32_t sheetCount, Printer& printer, RunOptions options = {});

    // The single steps that the hidden controls reach.
    // The list as it stands.
    void printSheets(std::int32_t sheetCount, Printer& printer, RunOptions options = {});
    void clearProblems() { m_problems.clearProblems(); }
    void shuffleProblems();
    void appendFamily(Family f) { family(f).run(m_problems); }
    void selectGlyph() { horomi::selectGlyph(*m_glyphs, m_selection); }

    // Developer routines: 1000 random problems written over slots 1..1000
    // (nextFree stays), and 100 random digits for the window.
    void fillTestProblems();
    std::array<RandomDigit, 100> randomDigits();

    // Puts back a state read off problems(), mixBuffer(), settings() and
    // glyphSelection(): the records by 0-based slot, nextFree (1..1501), the
    // mix buffer, the settings and the selection (its glyph one of glyphs()).
    void restore(const ProblemList::Records& records, std::int32_t nextFree,
                 const MixBuffer& mixBuffer, const WorksheetSettings& settings,
                 const GlyphSelection& selection);

    const ProblemList& problems() const { return m_problems; }
    const MixBuffer& mixBuffer() const { return m_mixBuffer; }
    const WorksheetSettings& settings() const { return m_settings; }
    WorksheetSettings& settings() { return m_settings; }
    const GlyphSelection& glyphSelection() const { return m_selection; }
    const GlyphSet& glyphs() const { return *m_glyphs; }

private:
    RandomSource* m_random;
    const GlyphSet* m_glyphs;
    WorksheetSettings m_settings;
    GlyphSelection m_selection;
    ProblemList m_problems;
    MixBuffer m_mixBuffer{};
};

// What the sheet-count box shows after a command: a mixed command reads it
// and sets it to "1"; every other command leaves it as typed.
std::string sheetCountTextAfter(const Command& command, std::string_view text);

}  // namespace horomi
