#pragma once

// The practice view's part of the module: sheets to solve on screen, their
// marks, the view's words and the reading of an answer area's ink, as
// structured values (horomi-core.d.mts). Its records and free functions
// are bound in practice_binding.cpp; a workbook's calls reach it through
// WebWorkbook in bindings.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include <emscripten/val.h>

#include "api/papers.h"
#include "api/practice_sheet.h"
#include "api/workbook.h"
#include "printing/glyph_set.h"
#include "printing/printer.h"

namespace horomi {

struct PracticePressAnswer {
    bool ok = false;
    std::string message;  // why the press failed, for the message box
    std::string countText;
    emscripten::val sheets = emscripten::val::array();  // PracticeSheet[]
};

struct PracticeSheetAnswer {
    bool ok = false;  // false: the slots are no sheet the core makes
    emscripten::val sheet = emscripten::val::null();
};

// Slots of six numbers each (an Int32Array); none past a whole slot.
std::vector<ProblemRecord> slotsFromValues(const emscripten::val& values);
// The answers written: an Int32Array of kind and number per area (0 empty,
// 1 a number, 2 unreadable).
std::vector<WrittenAnswer> answersFromValues(const emscripten::val& written);

// The sheets a press of the button makes, for the practice view. Throws as
// a press does; the caller words the failure.
PracticePressAnswer practicePressOf(Workbook& workbook, std::int32_t button,
                                    const std::string& countText, const Paper& paper);

// The sheet of slots (an Int32Array, six numbers a slot) on a grid.
PracticeSheetAnswer practiceSheetView(const emscripten::val& slots, std::int32_t rows,
                                      std::int32_t columns, const GlyphSet& glyphs,
                                      const Paper& paper);

// The marks of the answers written (an Int32Array of kind and number per
// area: 0 empty, 1 a number, 2 unreadable) on the sheet of slots, with its
// two texts and the missed problems' slots.
emscripten::val markPracticeOf(const emscripten::val& slots, std::int32_t rows,
                               std::int32_t columns, const emscripten::val& written,
                               double elapsedMs, const GlyphSet& glyphs);

// Prints slots as a sheet of the grid followed by its key onto printer.
// Throws Error for slots that are no sheet, as a printer's failure does.
void printMissedOf(const emscripten::val& slots, std::int32_t rows, std::int32_t columns,
                   const GlyphSet& glyphs, Printer& printer);

}  // namespace horomi
