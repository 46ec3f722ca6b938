#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/papers.h"
#include "api/recorded_pages.h"
#include "api/workbook.h"
#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "problems/problem_list.h"

namespace horomi {

// The most sheets one practice holds: every sheet, with its ink, is kept in
// the browser's storage until it is marked.
inline constexpr std::int32_t kMaxPracticeSheets = 100;

// The answers a pupil writes: a whole number of one or two digits.
inline constexpr std::int32_t kLargestWrittenAnswer = 99;

// The largest number an answer area holds: every answer of the ten
// families lies in 0..19. The reader takes it to weigh a reading of two
// digits above it down; it never learns the answer itself.
inline constexpr std::int32_t kLargestAreaNumber = 20;

// One problem of a practice sheet: its slot in the grid (row by row, from
// 0), what it shows, its answer, and the room after its "=" where the pupil
// writes, in device pixels of the page's printable area (PageItem's units).
struct PracticeProblem {
    std::int32_t slot = 0;
    ProblemRecord record;
    std::int32_t answer = 0;
    Rect answerArea;
    friend bool operator==(const PracticeProblem&, const PracticeProblem&) = default;
};

// A sheet to solve on screen: its grid, the page it is laid out on, its
// pictures exactly as the print view draws the printed sheet, and the
// problems that take an answer, in reading order (row by row, left to
// right; the pupil's N-th answer is problems[N - 1]).
struct PracticeSheet {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
    std::vector<PageItem> items;
    std::vector<PracticeProblem> problems;
};

struct PracticePress {
    std::vector<PracticeSheet> sheets;  // sheet k of N is sheets[k - 1]
    std::string countText;              // what the sheet-count box shows after it
};

// The sheets a press of the button at buttonIndex makes with countText in the
// sheet-count box, laid out on paper: the workbook's own press (its families,
// shuffle, mixed quotas, the list that grows from press to press), recorded
// instead of printed and without answer sheets. Throws Error as a press
// does (a button past the table), and Cause::PageLimit for a count of more
// than kMaxPracticeSheets sheets, before the workbook changes.
PracticePress pressForPractice(Workbook& workbook, std::size_t buttonIndex,
                               std::string_view countText, const Paper& paper);

// The sheet that shows slots (row by row; an empty record stays blank) on a
// grid of rows x columns, on paper: a sheet kept from an earlier visit, or
// the problems missed on one. None when that is not a sheet a press can
// make: a grid of no button, more slots than it holds, nothing to solve, or
// a record that is neither empty nor a whole problem with an answer of
// 0..kLargestWrittenAnswer.
std::optional<PracticeSheet> practiceSheetOf(std::span<const ProblemRecord> slots,
                                             std::int32_t rows, std::int32_t columns,
                                             const GlyphSet& glyphs, const Paper& paper);

// Whether some button prints sheets of rows x columns.
bool isSheetGrid(std::int32_t rows, std::int32_t columns);

// The slots of a practice sheet (row by row, up to its last problem), to
// keep it or to make it again with practiceSheetOf.
std::vector<ProblemRecord> slotsOf(const PracticeSheet& sheet);

// What the pupil left in one answer area.
struct WrittenAnswer {
    enum class Kind : std::uint8_t {
        Empty,       // nothing written
        Number,      // read, or typed, as `number`
        Unreadable,  // strokes that are not a number
    };
    Kind kind = Kind::Empty;
    std::int32_t number = 0;
};

enum class AnswerMark : std::uint8_t { Right, Wrong };

struct SheetMarks {
    std::vector<AnswerMark> marks;  // one per problem of the sheet, in its order
    std::int32_t right = 0;
    std::int32_t total = 0;

    // Every answer right: the sheet gets a はなまる.
    bool allRight() const { return total > 0 && right == total; }
};

// Marks answers[i] against the i-th problem of sheet. An empty or unreadable
// answer is wrong; a problem past the end of answers counts as empty, and
// answers past the problems are not read.
SheetMarks markSheet(const PracticeSheet& sheet, std::span<const WrittenAnswer> answers);

// The problems marked wrong, in their order, as the slots of a new sheet of
// the same grid (もういちど, and the print of the missed problems).
std::vector<ProblemRecord> missedProblems(const PracticeSheet& sheet, const SheetMarks& marks);

// Prints slots on a grid of rows x columns as one sheet followed by its
// answer sheet, the two jobs a press with こたえも印刷 prints, onto printer
// (the print view's recorder, as a press's). Errors of the printer
// propagate as a press's do.
void printWithAnswers(std::span<const ProblemRecord> slots, std::int32_t rows, std::int32_t columns,
                      const GlyphSet& glyphs, Printer& printer);

}  // namespace horomi
