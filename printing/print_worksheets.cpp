#include "printing/print_worksheets.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "messages/wording.h"
#include "printing/error.h"
#include "printing/sheet_keeper.h"
#include "printing/worksheet_layout.h"

namespace horomi {
namespace {

// What one sheet is drawn with. The glyph selection is the run's own, so
// runs on several threads never share it.
struct Sheet {
    Printer& printer;
    const GlyphSet& glyphs;
    const WorksheetLayout& layout;
    GlyphSelection selection;
};

// Draws glyph after selecting the code: a code without a picture draws
// the glyph selected before it, and nothing before the first selection.
void drawGlyph(Sheet& sheet, std::int32_t code, const Rect& rect) {
    sheet.selection.code = code;
    selectGlyph(sheet.glyphs, sheet.selection);
    if (sheet.selection.glyph != nullptr) {
        sheet.printer.stretchDraw(rect, *sheet.selection.glyph);
    }
}
void drawGlyph(Sheet& sheet, std::int32_t code, std::int32_t x, std::int32_t y) {
    drawGlyph(sheet, code, glyphRect(sheet.layout, x, y));
}

// The result right of the problem's "=": a minus for a negative result, then
// its digits, most significant first.
void drawAnswer(Sheet& sheet, const ProblemRecord& record, std::int32_t x, std::int32_t y) {
    const std::optional<std::int32_t> result = problemResult(record);
    if (!result) {
        return;
    }
    std::array<std::int32_t, 12> codes{};
    std::int32_t count = 0;
    std::int32_t rest = std::abs(*result);
    do {
        codes[static_cast<std::size_t>(count++)] = rest % 10;
        rest /= 10;
    } while (rest > 0);
    if (*result < 0) {
        codes[static_cast<std::size_t>(count++)] = CodeMinus;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t code = codes[static_cast<std::size_t>(count - 1 - i)];
        drawGlyph(sheet, code, answerGlyphRect(sheet.layout, x, y, i, count));
    }
}

void drawProblem(Sheet& sheet, const ProblemRecord& record, std::int32_t x, std::int32_t y) {
    const WorksheetLayout& layout = sheet.layout;
    const std::array<std::int32_t, 6> cells{record.num1, record.op1,  record.num2,
                                            record.op2,  record.num3, record.eq};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t value = cells[i];
        const bool isNumber = i % 2 == 0;
        if (isNumber && (value < 0 || value > 99)) {
            // No glyphs for such a number: its place stays blank.
        } else if (isNumber && value > 9) {
            // The units digit stands where a single digit would, the tens
            // digit one glyph width to its left.
            drawGlyph(sheet, value / 10, x - layout.glyphWidth, y);
            drawGlyph(sheet, value % 10, x, y);
        } else {
            drawGlyph(sheet, value, x, y);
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
    const std::int64_t index =
        sheet * perSheet + std::int64_t{row - 1} * layout.columns + column - 1;
    return index < kProblemCapacity ? index : -1;
}

bool sheetHasProblems(const WorksheetLayout& layout, const ProblemList& list, std::int64_t sheet) {
    for (std::int32_t r = 1; r <= layout.rows; ++r) {
        for (std::int32_t c = 1; c <= layout.columns; ++c) {
            const std::int64_t index = recordIndex(layout, sheet, r, c);
            if (index < 0) {
                return false;
            }
            if (!list.records()[static_cast<std::size_t>(index)].isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

// Whether the settings print anything at all.
bool printsSheets(const SheetSettings& settings) {
    return settings.rows >= 1 && settings.columns >= 1 && settings.sheetCount >= 1;
}

// Calls visit(number) for each sheet of the settings that shows a problem,
// in order (0-based), and stops at the first sheet past the list.
template <class Visit>
void forEachSheet(const WorksheetLayout& layout, const ProblemList& list,
                  const SheetSettings& settings, Visit visit) {
    for (std::int64_t number = 0; number < settings.sheetCount; ++number) {
        if (recordIndex(layout, number, 1, 1) < 0) {
            return;  // every later sheet lies past the list too
        }
        if (sheetHasProblems(layout, list, number)) {
            visit(number);
        }
    }
}

// The slots sheet s shows, row by row: up to rows x columns, fewer where
// the list's capacity ends.
std::span<const ProblemRecord> sheetSlots(const WorksheetLayout& layout, const ProblemList& list,
                                          std::int64_t sheet) {
    const std::int64_t first = recordIndex(layout, sheet, 1, 1);
    if (first < 0) {
        return {};
    }
    const std::int64_t perSheet = std::int64_t{layout.rows} * layout.columns;
    const std::int64_t count = std::min<std::int64_t>(perSheet, kProblemCapacity - first);
    return std::span(list.records())
        .subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

// A sheet, or with answers its answer sheet, from the slots it shows.
void drawSheet(Sheet& sheet, std::span<const ProblemRecord> problems, bool answers) {
    Printer& printer = sheet.printer;
    const WorksheetLayout& layout = sheet.layout;
    const PictureId label = answers ? PictureId::AnswerLabel : PictureId::NameLabel;
    printer.stretchDraw(nameLabelRect(layout), sheet.glyphs.picture(label));
    printer.stretchDraw(openingParenthesisRect(layout), sheet.glyphs.picture(PictureId::OpenParen));
    printer.stretchDraw(closingParenthesisRect(layout),
                        sheet.glyphs.picture(PictureId::CloseParen));
    for (std::int32_t r = 1; r <= layout.rows; ++r) {
        const std::int32_t y = rowTop(layout, r);
        for (std::int32_t c = 1; c <= layout.columns; ++c) {
            const auto slot =
                static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(layout.columns) +
                static_cast<std::size_t>(c - 1);
            if (slot >= problems.size()) {
                return;
            }
            const ProblemRecord& record = problems[slot];
            if (!record.isEmpty()) {
                drawProblem(sheet, record, problemLeft(layout, c), y);
                if (answers) {
                    drawAnswer(sheet, record, problemLeft(layout, c), y);
                }
            }
        }
    }
}

// Draws nothing: a sheet taken whole still moves the selection on.
class NullPrinter final : public Printer {
public:
    std::int32_t pageHeight() override { return 0; }
    std::int32_t pageWidth() override { return 0; }
    void beginDoc() override {}
    void stretchDraw(const Rect&, const Picture&) override {}
    void endDoc() override {}
    void abortDoc() noexcept override {}
};

// One job: the page is cancelled when drawing or closing it fails. An
// answer sheet completes the sheet before it.
void printJob(Sheet& sheet, const ProblemList& list, std::int64_t number, bool answers) {
    if (answers) {
        sheet.printer.beginAnswerSheetDoc();
    } else {
        sheet.printer.beginDoc();
    }
    try {
        const SheetContent content{&sheet.glyphs,
                                   sheet.layout.rows,
                                   sheet.layout.columns,
                                   sheetSlots(sheet.layout, list, number),
                                   answers,
                                   sheet.selection};
        SheetKeeper* keeper = sheet.printer.sheetKeeper();
        if (keeper != nullptr && keeper->keepSheet(content)) {
            NullPrinter discard;
            Sheet unseen{discard, sheet.glyphs, sheet.layout, sheet.selection};
            drawSheet(unseen, content.problems, answers);
            sheet.selection = unseen.selection;
        } else {
            drawSheet(sheet, content.problems, answers);
        }
        sheet.printer.endDoc();
    } catch (...) {
        sheet.printer.abortDoc();
        throw;
    }
}

}  // namespace

AnswerSheetNotPrinted::AnswerSheetNotPrinted(const Error& failure, std::int64_t sheet)
    : Error(failure, answerSheetNote(sheet)) {}

std::string answerSheetNote(std::int64_t sheet) {
    return wording(Cause::AnswerSheetNotPrinted, {.number = sheet});
}

GlyphSelection drawSheetContent(Printer& printer, std::int32_t pageWidth, std::int32_t pageHeight,
                                const SheetContent& content) {
    if (content.glyphs == nullptr || content.rows < 1 || content.columns < 1) {
        return content.selection;
    }
    const WorksheetLayout layout =
        computeWorksheetLayout(pageWidth, pageHeight, content.rows, content.columns);
    Sheet sheet{printer, *content.glyphs, layout, content.selection};
    drawSheet(sheet, content.problems, content.answers);
    return sheet.selection;
}

std::optional<std::int32_t> problemResult(const ProblemRecord& record) {
    const auto shown = [](std::int32_t n) { return n >= 0 && n <= 99; };
    const auto sign = [](std::int32_t op) { return op == CodePlus ? 1 : op == CodeMinus ? -1 : 0; };
    if (!shown(record.num1) || !shown(record.num2) || !shown(record.num3) ||
        sign(record.op1) == 0 || sign(record.op2) == 0 || record.eq != CodeEquals) {
        return std::nullopt;
    }
    return record.num1 + sign(record.op1) * record.num2 + sign(record.op2) * record.num3;
}

std::int32_t sheetsToPrint(const ProblemList& list, SheetSettings settings) {
    if (!printsSheets(settings)) {
        return 0;
    }
    // The page size does not change which slots a sheet shows.
    const WorksheetLayout layout = computeWorksheetLayout(1, 1, settings.rows, settings.columns);
    std::int32_t sheets = 0;
    forEachSheet(layout, list, settings, [&sheets](std::int64_t) { ++sheets; });
    return static_cast<std::int32_t>(jobsOfSheets(sheets, settings.answerKeys));
}

void printWorksheets(Printer& printer, const GlyphSet& glyphs, const ProblemList& list,
                     SheetSettings settings) {
    // The page is the printer's first access, even when nothing is printed.
    const std::int32_t pageHeight = printer.pageHeight();
    const std::int32_t pageWidth = printer.pageWidth();
    if (!printsSheets(settings)) {
        return;
    }
    const WorksheetLayout layout =
        computeWorksheetLayout(pageWidth, pageHeight, settings.rows, settings.columns);
    Sheet sheet{printer, glyphs, layout, {}};
    std::int64_t printed = settings.sheetsBefore;
    forEachSheet(layout, list, settings, [&](std::int64_t number) {
        printJob(sheet, list, number, false);
        ++printed;
        if (!settings.answerKeys) {
            return;
        }
        try {
            printJob(sheet, list, number, true);
        } catch (const AnswerSheetNotPrinted&) {
            throw;  // an earlier answer sheet, already named
        } catch (const Error& error) {
            // The sheet has gone out; the user must know which one lacks its answers.
            throw AnswerSheetNotPrinted(error, printed);
        }
    });
}

}  // namespace horomi
