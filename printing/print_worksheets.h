#pragma once

#include <cstdint>

#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "problems/problem_list.h"

namespace horomi {

// What a print run reads once, at its start.
struct SheetSettings {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t sheetCount = 0;
};

// Prints sheetCount sheets, each its own job of one page: the header, then
// rows x columns problems taken by position from the list, sheet s showing
// slots s*R*C + 1 .. (s+1)*R*C. Every glyph goes through SelectGlyph on a
// selection of the call's own. Reads nothing but its arguments, so a run may
// print on a thread of its own while others read the same glyphs.
//
// Empty slots and slots past the list's capacity stay blank; a sheet with no
// problem to show opens no job; rows or columns below 1 print nothing. A
// printer error cancels the open job and propagates: sheets printed before it
// stay printed and no further sheet is started.
void PrintWorksheets(Printer& printer, const GlyphSet& glyphs, const ProblemList& list,
                     SheetSettings settings);

// The jobs PrintWorksheets opens for the same list and settings.
std::int32_t sheetsToPrint(const ProblemList& list, SheetSettings settings);

}  // namespace horomi
