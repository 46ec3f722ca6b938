/*
 * Turns printed worksheets into sheets a pupil can answer on a screen, and marks the answers. The
 * normal print path runs into a PageRecorder, which keeps the pictures, through a SlotsKeeper,
 * which keeps the problems; sheetOf joins the two page by page and adds an answer area for each
 * problem. pressForPractice does this for a button press and practiceSheetOf for given slots.
 * markSheet then makes one mark per problem, and missedProblems reads those marks against the same
 * sheet.
 */
#include "api/practice_sheet.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "api/count_text.h"
#include "printing/error.h"
#include "printing/forwarding_printer.h"
#include "printing/page_recorder.h"
#include "printing/print_worksheets.h"
#include "printing/sheet_keeper.h"
#include "printing/worksheet_layout.h"
#include "problems/mixed_worksheet.h"

namespace horomi {
namespace {

// Keeps the grid and the slots of every sheet offered on its way to the
// recorder, which keeps the pictures.
class SlotsKeeper final : public ForwardingPrinter, public SheetKeeper {
public:
    struct Kept {
        std::int32_t rows;
        std::int32_t columns;
        std::vector<ProblemRecord> slots;
    };

    explicit SlotsKeeper(PageRecorder& recorder)
        : ForwardingPrinter(recorder), m_recorder(&recorder) {}

    SheetKeeper* sheetKeeper() override { return this; }
    bool keepSheet(const SheetContent& sheet) override {
        // Copies the slots so that they outlast the call. Sheets are kept in the order offered,
        // and sheetOf relies on kept[n] being the recorder's page n.
        kept.push_back({sheet.rows, sheet.columns, {sheet.problems.begin(), sheet.problems.end()}});
        return m_recorder->keepSheet(sheet);
    }

    std::vector<Kept> kept;

private:
    // The recorder is not owned and must outlive this keeper.
    PageRecorder* m_recorder;
};

// None for a problem without a result, below 0 or above kLargestWrittenAnswer. sheetOf leaves such
// a slot without an answer area, while practiceSheetOf refuses the whole sheet.
std::optional<std::int32_t> writableAnswer(const ProblemRecord& record) {
    const std::optional<std::int32_t> result = problemResult(record);
    if (!result || *result < 0 || *result > kLargestWrittenAnswer) {
        return std::nullopt;
    }
    return result;
}

// The room after the "=" of the problem at row r, column c (both from 1):
// from the first answer glyph to the end of the answer's room, and as high
// as the row leaves, less a gap above and below so that two rows' areas
// never touch; never lower than a glyph.
Rect answerArea(const WorksheetLayout& layout, std::int32_t row, std::int32_t column) {
    const std::int32_t x = problemLeft(layout, column);
    const std::int32_t middle = rowTop(layout, row) + layout.glyphHeight / 2;
    // With a row pitch of 100, a gap of 10 and glyphs 60 high, half is max(40, 30) = 40; with
    // glyphs 90 high it is 45. The outer min stops at half the pitch, so tall glyphs cannot make
    // the areas of two rows overlap.
    const std::int32_t half =
        std::min(layout.rowPitch / 2,
                 std::max(layout.rowPitch / 2 - answerGap(layout), layout.glyphHeight / 2));
    return {answerLeft(layout, x), middle - half, answerEnd(layout, x), middle + half};
}

PracticeSheet sheetOf(const SlotsKeeper::Kept& kept, const PageRecorder& recorder,
                      std::size_t page) {
    PracticeSheet sheet;
    sheet.rows = kept.rows;
    sheet.columns = kept.columns;
    sheet.pageWidth = recorder.width();
    sheet.pageHeight = recorder.height();
    for (const PageRecorder::Drawing& drawing : recorder.drawingsOf(page)) {
        sheet.items.push_back({drawing.picture->id(), drawing.rect});
    }
    // Uses the recorder's page size and the sheet's own grid, so that the answer areas are in the
    // same pixels as the pictures' rectangles.
    const WorksheetLayout layout =
        computeWorksheetLayout(sheet.pageWidth, sheet.pageHeight, kept.rows, kept.columns);
    for (std::size_t slot = 0; slot < kept.slots.size(); ++slot) {
        const ProblemRecord& record = kept.slots[slot];
        const std::optional<std::int32_t> answer = writableAnswer(record);
        if (!answer) {
            continue;  // nothing a pupil could write: no answer area
        }
        const auto index = static_cast<std::int32_t>(slot);
        // The slot number is stored because skipped slots make it differ from the position in
        // problems. Slot 13 of a sheet with 2 columns is row 13 / 2 + 1 = 7, column 13 % 2 + 1 =
        // 2.
        sheet.problems.push_back(
            {index, record, *answer,
             answerArea(layout, index / kept.columns + 1, index % kept.columns + 1)});
    }
    return sheet;
}

}  // namespace

bool isSheetGrid(std::int32_t rows, std::int32_t columns) {
    // Only Worksheet commands count here; the grids of mixed sheets come from MixQuotaTable below.
    const bool worksheet = std::any_of(kButtons.begin(), kButtons.end(), [&](const ButtonRow& b) {
        return b.command.kind == CommandKind::Worksheet && b.command.rows == rows &&
               b.command.columns == columns;
    });
    const bool mixed =
        std::any_of(MixQuotaTable.begin(), MixQuotaTable.end(),
                    [&](const MixQuota& q) { return q.rows == rows && q.columns == columns; });
    return worksheet || mixed;
}

namespace {

PageRecorder recorderFor(const Paper& paper) {
    return PageRecorder(paper.geometry.printableArea.width(), paper.geometry.printableArea.height(),
                        kMaxPracticeSheets);
}

}  // namespace

PracticePress pressForPractice(Workbook& workbook, std::size_t buttonIndex,
                               std::string_view countText, const Paper& paper) {
    const Command& command = buttonAt(buttonIndex).command;
    // Checked before the press, so a count that is too high throws while the workbook has not yet
    // been asked for anything.
    if (readSheetCount(normalizeCountText(countText)) > kMaxPracticeSheets) {
        throw Error(Cause::PageLimit, {.count = kMaxPracticeSheets});
    }
    PageRecorder recorder = recorderFor(paper);
    SlotsKeeper keeper(recorder);
    PracticePress press;
    press.countText = workbook.press(command, countText, RunOptions{}, keeper);
    for (std::size_t page = 0; page < keeper.kept.size(); ++page) {
        PracticeSheet sheet = sheetOf(keeper.kept[page], recorder, page);
        // A page without a single writable answer is left out, so sheets can be fewer than the
        // pages recorded.
        if (!sheet.problems.empty()) {
            press.sheets.push_back(std::move(sheet));
        }
    }
    return press;
}

std::optional<PracticeSheet> practiceSheetOf(std::span<const ProblemRecord> slots,
                                             std::int32_t rows, std::int32_t columns,
                                             const GlyphSet& glyphs, const Paper& paper) {
    // The grid is tested first, so the casts and the product are reached only for rows and columns
    // found in the tables.
    if (!isSheetGrid(rows, columns) ||
        slots.size() > static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {
        return std::nullopt;
    }
    // Empty slots are allowed as gaps; every other record needs a spare of 0 and a writable
    // answer, so no printed problem ends up without an answer area.
    const bool whole = std::all_of(slots.begin(), slots.end(), [](const ProblemRecord& r) {
        return r.isEmpty() || (r.spare == 0 && writableAnswer(r).has_value());
    });
    const bool any = std::any_of(slots.begin(), slots.end(),
                                 [](const ProblemRecord& r) { return !r.isEmpty(); });
    // all_of is also true for no slots at all or only empty ones, hence the separate test for at
    // least one problem.
    if (!whole || !any) {
        return std::nullopt;
    }
    PageRecorder recorder = recorderFor(paper);
    SlotsKeeper keeper(recorder);
    const auto list = std::make_unique<ProblemList>();  // large: not on the stack
    list->assign(slots);
    printWorksheets(keeper, glyphs, *list, {rows, columns, 1, false});
    // One sheet is asked for, so its slots and its pictures are both at index 0; at() throws if
    // none was kept.
    return sheetOf(keeper.kept.at(0), recorder, 0);
}

std::vector<ProblemRecord> slotsOf(const PracticeSheet& sheet) {
    std::vector<ProblemRecord> slots;
    for (const PracticeProblem& problem : sheet.problems) {
        // Needs the problems in rising slot order, as sheetOf makes them: a lower slot would
        // shrink the list and lose records. Problems in slots 0 and 3 give four entries, with
        // default records in 1 and 2; empty slots after the last problem are not restored.
        slots.resize(static_cast<std::size_t>(problem.slot) + 1);
        slots.back() = problem.record;
    }
    return slots;
}

SheetMarks markSheet(const PracticeSheet& sheet, std::span<const WrittenAnswer> answers) {
    SheetMarks marks;
    marks.total = static_cast<std::int32_t>(sheet.problems.size());
    for (std::size_t i = 0; i < sheet.problems.size(); ++i) {
        // Answers go by position in sheet.problems, not by slot. Where the list is too short a
        // default WrittenAnswer stands in, and answers past the last problem are ignored.
        const WrittenAnswer written = i < answers.size() ? answers[i] : WrittenAnswer{};
        const bool right = written.kind == WrittenAnswer::Kind::Number &&
                           written.number == sheet.problems[i].answer;
        marks.marks.push_back(right ? AnswerMark::Right : AnswerMark::Wrong);
        marks.right += right ? 1 : 0;
    }
    return marks;
}

std::vector<ProblemRecord> missedProblems(const PracticeSheet& sheet, const SheetMarks& marks) {
    std::vector<ProblemRecord> missed;
    // Stops at the shorter of the two lists. The marks must come from this same sheet, since only
    // the position ties a mark to its problem.
    for (std::size_t i = 0; i < sheet.problems.size() && i < marks.marks.size(); ++i) {
        if (marks.marks[i] == AnswerMark::Wrong) {
            missed.push_back(sheet.problems[i].record);
        }
    }
    return missed;
}

void printWithAnswers(std::span<const ProblemRecord> slots, std::int32_t rows, std::int32_t columns,
                      const GlyphSet& glyphs, Printer& printer) {
    const auto list = std::make_unique<ProblemList>();  // large: not on the stack
    list->assign(slots);
    const SheetSettings settings{rows, columns, 1, true};
    // The list must be filled before this, because the number of sheets announced is worked out
    // from it. The same settings go to both calls, so that the number announced and the printing
    // rest on the same grid and the same choice of answers.
    printer.beginCommand(sheetsToPrint(*list, settings));
    printWorksheets(printer, glyphs, *list, settings);
    printer.endCommand();
}

}  // namespace horomi
