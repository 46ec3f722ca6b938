#include "print_worksheets.h"

#include <array>

#include "worksheet_layout.h"

namespace horomi {
namespace {

// Draws CurrentGlyph after selecting the code; a none picture draws nothing.
void drawGlyph(Printer& printer, GlyphSet& glyphs, const WorksheetLayout& layout,
               std::int32_t code, std::int32_t x, std::int32_t y) {
    glyphs.CurrentGlyphCode = code;
    glyphs.SelectGlyph();
    if (glyphs.CurrentGlyph != nullptr) {
        printer.stretchDraw(glyphRect(layout, x, y), *glyphs.CurrentGlyph);
    }
}

void drawProblem(Printer& printer, GlyphSet& glyphs, const WorksheetLayout& layout,
                 const ProblemRecord& record, std::int32_t x, std::int32_t y) {
    const std::array<std::int32_t, 6> cells{record.num1, record.op1, record.num2,
                                            record.op2,  record.num3, record.eq};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t value = cells[i];
        const bool isNumber = i % 2 == 0;
        if (isNumber && (value < 0 || value > 99)) {
            // No glyphs for such a number: its place stays blank.
        } else if (isNumber && value > 9) {
            // The units digit stands where a single digit would, the tens
            // digit one glyph width to its left.
            drawGlyph(printer, glyphs, layout, value / 10, x - layout.glyphWidth, y);
            drawGlyph(printer, glyphs, layout, value % 10, x, y);
        } else {
            drawGlyph(printer, glyphs, layout, value, x, y);
        }
        x += layout.advance;
    }
}

// The 0-based record index shown on sheet s at row r, column c (both
// 1-based), or -1 when it lies past the list's capacity. 64-bit: large sheet
// counts times large grids do not fit in 32 bits.
std::int64_t recordIndex(const WorksheetLayout& layout, std::int64_t sheet, std::int32_t row,
                         std::int32_t column) {
    const std::int64_t perSheet = std::int64_t{layout.rows} * layout.columns;
    const std::int64_t index = sheet * perSheet + std::int64_t{row - 1} * layout.columns + column - 1;
    return index < kProblemCapacity ? index : -1;
}

bool sheetHasProblems(const WorksheetLayout& layout, const ProblemList& list, std::int64_t sheet) {
    for (std::int32_t r = 1; r <= layout.rows; ++r) {
        for (std::int32_t c = 1; c <= layout.columns; ++c) {
            const std::int64_t index = recordIndex(layout, sheet, r, c);
            if (index < 0) {
                return false;
            }
            if (!list.records[static_cast<std::size_t>(index)].isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

void drawSheet(Printer& printer, GlyphSet& glyphs, const WorksheetLayout& layout,
               const ProblemList& list, std::int64_t sheet) {
    printer.stretchDraw(nameLabelRect(layout), glyphs.picture(PictureId::Image17));
    printer.stretchDraw(openingParenthesisRect(layout), glyphs.picture(PictureId::Image14));
    printer.stretchDraw(closingParenthesisRect(layout), glyphs.picture(PictureId::Image15));
    for (std::int32_t r = 1; r <= layout.rows; ++r) {
        const std::int32_t y = rowTop(layout, r);
        for (std::int32_t c = 1; c <= layout.columns; ++c) {
            const std::int64_t index = recordIndex(layout, sheet, r, c);
            if (index < 0) {
                return;
            }
            const ProblemRecord& record = list.records[static_cast<std::size_t>(index)];
            if (!record.isEmpty()) {
                drawProblem(printer, glyphs, layout, record, problemLeft(layout, c), y);
            }
        }
    }
}

}  // namespace

void PrintWorksheets(Printer& printer, GlyphSet& glyphs, const ProblemList& list,
                     const SheetSettings& settings) {
    const std::int32_t pageHeight = printer.pageHeight();
    const std::int32_t pageWidth = printer.pageWidth();
    if (settings.rows < 1 || settings.columns < 1 || settings.sheetCount < 1) {
        return;
    }
    const WorksheetLayout layout =
        computeWorksheetLayout(pageWidth, pageHeight, settings.rows, settings.columns);
    for (std::int64_t sheet = 0; sheet < settings.sheetCount; ++sheet) {
        if (recordIndex(layout, sheet, 1, 1) < 0) {
            return;  // every later sheet lies past the list too
        }
        if (!sheetHasProblems(layout, list, sheet)) {
            continue;
        }
        printer.beginDoc();
        try {
            drawSheet(printer, glyphs, layout, list, sheet);
            printer.endDoc();
        } catch (...) {
            printer.abortDoc();
            throw;
        }
    }
}

}  // namespace horomi
