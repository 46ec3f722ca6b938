#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/result_code.h"
#include "problems/problem_list.h"

namespace horomi {

// The class's results on the teacher's device: one row per 出席番号 with the
// name the teacher gave it, one column per kind of sheet (the button that
// made it) and day, and the problems the pupils had and missed. Everything
// read into it (codes, class files, names files) is untrusted and checked
// here.

// The longest name kept, in characters; a longer one is cut.
inline constexpr std::size_t kLongestName = 40;
// The largest file of names or of a class read at all.
inline constexpr std::size_t kLargestClassFile = 1 << 20;

struct ClassColumn {
    std::int32_t day = 0;
    std::int32_t button = kNoButton;
    friend auto operator<=>(const ClassColumn&, const ClassColumn&) = default;
};

// A problem of the pupils' sheets with how many pupils had it and how many
// of them missed it at least once.
struct ProblemTally {
    ProblemRecord problem;
    std::int32_t had = 0;
    std::int32_t missed = 0;
};

// A sheet printed from the class's results, with its key, through the
// press's own print path (printWithAnswers): its grid and its slots, row by
// row.
struct ClassSheet {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<ProblemRecord> slots;
};

// The grid of the sheet of the problems the class missed most: the 20
// problems of the 混合 20問 sheet.
inline constexpr std::int32_t kMostMissedRows = 10;
inline constexpr std::int32_t kMostMissedColumns = 2;

enum class Reading : std::uint8_t {
    Added,      // a result for a cell that had none
    Replaced,   // a newer result of a cell: the pupil solved it again
    Duplicate,  // this very result was read before: nothing changed
};

class ClassResults {
public:
    // Adds a result parsed from a code (or made by resultOfSheet). A result
    // read before, even one since replaced, counts once.
    Reading add(const PupilResult& result);

    // The name of a seat: valid UTF-8 only, control characters and the
    // spaces around it dropped, cut to kLongestName characters. False, and
    // nothing changes, for a seat out of 1..kLargestSeat or broken UTF-8.
    bool setName(std::int32_t seat, std::string_view name);
    std::string_view name(std::int32_t seat) const;

    // Every column a result stands in, by day, then by button.
    std::vector<ClassColumn> columns() const;
    // The seats that have a name or a result, in order.
    std::vector<std::int32_t> seats() const;
    const PupilResult* cell(std::int32_t seat, const ClassColumn& column) const;
    // Every problem any kept result has, the most missed first (then the
    // most had, then in the order of their records).
    std::vector<ProblemTally> tallies() const;
    bool empty() const { return m_cells.empty() && m_names.empty(); }

    // The problems the class missed most: those at least one pupil missed,
    // in the order of tallies(), as many as a sheet of kMostMissedRows x
    // kMostMissedColumns holds. Throws Error(Cause::NothingToPrint) when no
    // pupil missed any.
    ClassSheet mostMissedSheet() const;
    // The problems the pupil at seat missed on the last day of their
    // results: every result of that day in the order of columns(), each
    // problem once. On the grid of the day's largest sheet where they fit
    // (one result's always do), else on the smallest grid of a mixed sheet
    // that holds them, else on the largest with as many as it holds.
    // Throws Error(Cause::NothingToPrint) when the seat has no result or
    // missed nothing that day.
    ClassSheet missedSheetOf(std::int32_t seat) const;

    // The table as a CSV file that a spreadsheet opens in Japanese: a UTF-8
    // BOM, CRLF lines, every field quoted, a name that a spreadsheet would
    // run as a formula kept as text; below it, the problems' tallies.
    std::string csv() const;

    // The whole class (names and the codes of the results kept) as a text
    // file that readClassFile reads back.
    std::string classFile() const;

private:
    std::map<std::int32_t, std::string> m_names;
    std::map<std::pair<std::int32_t, ClassColumn>, PupilResult> m_cells;
    std::set<std::string> m_seen;  // the codes of every result read
};

// A class file as classFile writes it; none when any of it is not: a file
// too large, another first line, a line of no kind, a seat or a name or a
// code that does not hold.
std::optional<ClassResults> readClassFile(std::string_view text);

// The names of a names file: a CSV (UTF-8, a BOM or none, "," or a tab
// between fields, fields quoted or not), each line a seat 1..kLargestSeat
// and a name in the next field. A line whose first field is no number is a
// heading and is passed over; the CSV's own tables read back. badLine is the
// line (from 1) that stopped the reading, 0 when it read to the end.
struct NamesFile {
    std::vector<std::pair<std::int32_t, std::string>> names;
    std::size_t badLine = 0;
};
NamesFile readNamesFile(std::string_view text);

// The caption of a column: the button's spoken name ("混合 20問") or the
// word of a sheet no button made, and its day ("6月12日").
std::string columnCaption(const ClassColumn& column);
// A problem as a table shows it: "12 − 2 − 2 =".
std::string problemText(const ProblemRecord& problem);

}  // namespace horomi
