#pragma once

// The practice view's part of the module: sheets to solve on screen, their
// marks, the view's words and the reading of an answer area's ink, as
// structured values (horomi-core.d.mts). Its records and free functions
// are bound in practice_binding.cpp; a workbook's calls reach it through
// WebWorkbook in bindings.cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/val.h>

#include "api/papers.h"
#include "api/practice_sheet.h"
#include "api/workbook.h"
#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "web/core/values.h"

namespace horomi {

using MarksOrNull = Shaped<"PracticeMarks | null">;
// What was written in each area, in reading order: {kind, number}, kind
// "empty", "number" or "unreadable".
using WrittenList = Shaped<"WrittenAnswer[]">;

// The number of each slot: num, op, num, op, num, =.
inline constexpr std::size_t kSlotNumbers = 6;

struct PracticePressAnswer {
    bool ok = false;
    std::string message;  // why the press failed, for the message box
    std::string countText;
    Shaped<"PracticeSheet[]"> sheets = emscripten::val::array();
};

struct PracticeSheetAnswer {
    bool ok = false;  // false: the slots are no sheet the core makes
    Shaped<"PracticeSheet | null"> sheet = emscripten::val::null();
};

// The slots as the page keeps them; none when one is not six whole numbers.
std::optional<std::vector<ProblemRecord>> slotsFromValues(const SlotList& values);
// The answers written. A kind the core does not know is empty; a number no
// pupil writes (outside 0..kLargestWrittenAnswer) is unreadable.
std::vector<WrittenAnswer> answersFromValues(const WrittenList& written);

// The sheets a press of the button makes, for the practice view. Throws as
// a press does; the caller words the failure.
PracticePressAnswer practicePressOf(Workbook& workbook, std::int32_t button,
                                    const std::string& countText, const Paper& paper);

// The sheet of slots on a grid.
PracticeSheetAnswer practiceSheetView(const SlotList& slots, std::int32_t rows,
                                      std::int32_t columns, const GlyphSet& glyphs,
                                      const Paper& paper);

// The marks of the answers written on the sheet of slots, with its two
// texts and the missed problems' slots; null for slots of no sheet.
MarksOrNull markPracticeOf(const SlotList& slots, std::int32_t rows, std::int32_t columns,
                           const WrittenList& written, double elapsedMs, const GlyphSet& glyphs);

// Prints slots as a sheet of the grid followed by its key onto printer.
// Throws Error for slots that are no sheet, as a printer's failure does.
void printMissedOf(const SlotList& slots, std::int32_t rows, std::int32_t columns,
                   const GlyphSet& glyphs, Printer& printer);

}  // namespace horomi
