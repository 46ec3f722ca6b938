#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/worksheets.h"
#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "problems/random_source.h"

namespace horomi {

// The workbook one user of the program works in between presses: the random
// source and the worksheets (problem list, mix buffer, settings, glyph
// selection). Both front-ends press buttons through it. Not thread-safe: one
// thread at a time (the window hands it to a print run's thread for a press
// and waits, as it does Worksheets).
class Workbook {
public:
    // With a random source of its own, reseeded from seeds. seeds and glyphs must
    // outlive the workbook.
    Workbook(SeedSource& seeds, const GlyphSet& glyphs);
    // Over a random source shared with the rest of the program.
    Workbook(RandomSource& random, const GlyphSet& glyphs);
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook();

    // One press of a button with the sheet-count box holding countText: the
    // command runs for the count read from it, onto printer. Returns what the
    // box shows after the press (sheetCountTextAfter of the normalised
    // text). Errors of the printer propagate as Error; what was done before
    // stays done, as on the desktop.
    std::string press(const Command& command, std::string_view countText, RunOptions options,
                      Printer& printer);
    // The same for the button at buttonIndex of kButtons; throws Error for an
    // index past the table.
    std::string press(std::size_t buttonIndex, std::string_view countText, RunOptions options,
                      Printer& printer);

    // The whole state as text, and back. A text that is not a whole state
    // this version wrote restores nothing and gives false.
    std::string saveState() const;
    bool restoreState(std::string_view text);

    Worksheets& worksheets() { return m_worksheets; }
    const Worksheets& worksheets() const { return m_worksheets; }
    RandomSource& random() { return *m_random; }

private:
    std::unique_ptr<RandomSource> m_ownRandom;
    RandomSource* m_random;
    Worksheets m_worksheets;
};

// The button at index, or Error past the table.
const ButtonRow& buttonAt(std::size_t index);

// What the sheet-count box shows after pressing command with text in it.
std::string countTextAfter(const Command& command, std::string_view text);

}  // namespace horomi
