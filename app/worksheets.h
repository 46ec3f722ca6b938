#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "glyph_set.h"
#include "mixed_worksheet.h"
#include "printer.h"
#include "problem_families.h"
#include "problem_list.h"
#include "random_source.h"
#include "worksheet_commands.h"
#include "worksheet_settings.h"

namespace horomi {

// A digit that the developer routine writes onto the window.
struct RandomDigit {
    std::int32_t x;
    std::int32_t y;
    std::int32_t digit;
};

// Everything the window's commands do, without the window: the problem list,
// the mix buffer, the settings and the glyph selection of the run, and the
// operations behind every button. Errors of the printer propagate as Error;
// the window reports them.
class Worksheets {
public:
    Worksheets(RandomSource& random, Printer& printer, GlyphSet& glyphs, TextBox& sheetCountBox);
    Worksheets(const Worksheets&) = delete;
    Worksheets& operator=(const Worksheets&) = delete;

    // The window's creation: an empty list, an empty mix buffer, mixed size 1.
    void FormCreate();

    // A worksheet button: set the size, append the families, shuffle, print.
    // When the families do not fit into the free slots the list is emptied
    // first, so that the sheets show this command's kinds of problem.
    void RunWorksheetCommand(std::int32_t rows, std::int32_t columns, std::span<const Family> families);
    void run(const WorksheetCommand& command) {
        RunWorksheetCommand(command.rows, command.columns, command.families());
    }

    // A button of the mixed row.
    void run(const MixedCommand& command);
    void PrintMixedWorksheets();

    // The single steps, also reachable on their own.
    void PrintWorksheets();
    void ClearProblems() { m_problems.ClearProblems(); }
    void ShuffleProblems();
    void runFamily(Family f) { family(f).run(m_problems); }
    void SelectGlyph() { m_glyphs->SelectGlyph(); }

    // Developer routines.
    void FillTestProblems();
    std::array<RandomDigit, 100> DrawRandomDigits();

    ProblemList& problems() { return m_problems; }
    const ProblemList& problems() const { return m_problems; }
    const MixBuffer& mixBuffer() const { return m_mixBuffer; }
    WorksheetSettings& settings() { return m_settings; }
    const WorksheetSettings& settings() const { return m_settings; }
    GlyphSet& glyphs() { return *m_glyphs; }
    Printer& printer() { return *m_printer; }

private:
    RandomSource* m_random;
    Printer* m_printer;
    GlyphSet* m_glyphs;
    WorksheetSettings m_settings;
    ProblemList m_problems;
    MixBuffer m_mixBuffer{};
};

}  // namespace horomi
