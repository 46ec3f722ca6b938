#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "printing/error.h"
#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "problems/problem_list.h"

namespace horomi {

// What a print run reads once, at its start.
struct SheetSettings {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t sheetCount = 0;
    // Each sheet is followed by its answer sheet, a job of its own.
    bool answerKeys = false;
    // Sheets the command printed before this call: the first sheet of the
    // call is sheet sheetsBefore + 1 in what the user is told.
    std::int32_t sheetsBefore = 0;
};

// An error that already says which sheet went out without its answer
// sheet; printWorksheets passes it on as it stands. A printer that delivers
// in the background throws it when an answer sheet it was handed fails.
class AnswerSheetNotPrinted : public Error {
public:
    using Error::Error;
    // `failure`, of the answer sheet of the sheet-th sheet of a command
    // (counted from 1), with the note that names that sheet.
    AnswerSheetNotPrinted(const Error& failure, std::int64_t sheet);
};

// The note an error gets when the answer sheet of the sheet-th sheet of a
// command (counted from 1) was not printed.
std::string answerSheetNote(std::int64_t sheet);
// What one job of a run shows, enough to draw it again on any page: a
// printer may keep it (SheetKeeper) in place of the drawings.
struct SheetContent {
    const GlyphSet* glyphs = nullptr;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    // The slots the sheet shows, row by row; fewer than rows x columns
    // where the list ends.
    std::span<const ProblemRecord> problems;
    // The answer sheet: こたえ in place of なまえ, and each result.
    bool answers = false;
    // The selection its drawing starts from: a code without a picture draws
    // the glyph selected before it, on an earlier sheet if need be.
    GlyphSelection selection;
};

// Draws the sheet onto the open job of printer, laid out for a page of
// pageWidth x pageHeight device pixels; returns the selection its drawing
// ends with.
GlyphSelection drawSheetContent(Printer& printer, std::int32_t pageWidth, std::int32_t pageHeight,
                                const SheetContent& sheet);

// The result of a problem as its sheet shows it (num1 op1 num2 op2 num3);
// none when the sheet does not show a whole problem: a number outside
// 0..99, an operator other than plus or minus, or no equals sign.
std::optional<std::int32_t> problemResult(const ProblemRecord& record);

// Prints sheetCount sheets, each its own job of one page: the header, then
// rows x columns problems taken by position from the list, sheet s showing
// slots s*R*C + 1 .. (s+1)*R*C. Every glyph goes through selectGlyph on a
// selection of the call's own. Reads nothing but its arguments, so a run may
// print on a thread of its own while others read the same glyphs.
//
// With answerKeys each sheet's job is followed by the job of its answer
// sheet: the same page with こたえ in place of なまえ and each problem's
// result right of its "=" (answerGlyphRect). Each job's sheet is offered to
// the printer's SheetKeeper, if it has one, whole before it is drawn.
//
// Empty slots and slots past the list's capacity stay blank; a sheet with no
// problem to show opens no job; rows or columns below 1 print nothing. A
// printer error cancels the open job and propagates: sheets printed before it
// stay printed and no further sheet is started. An Error that stops a run
// after a sheet and before the end of its answer sheet carries a note that
// the answer sheet of that sheet was not printed (answerSheetNote), as does
// an AnswerSheetNotPrinted that the printer throws later.
void printWorksheets(Printer& printer, const GlyphSet& glyphs, const ProblemList& list,
                     SheetSettings settings);

// The jobs printWorksheets opens for the same list and settings, answer
// sheets included.
std::int32_t sheetsToPrint(const ProblemList& list, SheetSettings settings);

// The jobs of a run of `sheets` worksheets: each followed by its answer
// sheet when answerKeys.
constexpr std::int64_t jobsOfSheets(std::int64_t sheets, bool answerKeys) {
    return answerKeys ? 2 * sheets : sheets;
}

}  // namespace horomi
