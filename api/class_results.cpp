/*
 * Gathers pupils' results into a table of seats by columns, checks the text that fills it, and
 * writes it out as CSV, as a class file or as sheets of missed problems. Results enter through add
 * and names through setName; readClassFile uses the same two calls, so the same rules hold for a
 * file. The cells lie in a map ordered by seat, day and button, an order missedSheetOf depends on.
 * Tallies are worked out afresh from the cells on each call, and the CSV and the most-missed sheet
 * are built from them. readNamesFile only returns a list and changes no class.
 */
#include "api/class_results.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "commands/command_table.h"
#include "messages/class_words.h"
#include "printing/error.h"
#include "printing/print_worksheets.h"
#include "problems/mixed_worksheet.h"

namespace horomi {
namespace {

// readClassFile compares the whole first line with this text, so a change here makes it refuse the
// class files already written.
constexpr std::string_view kClassFileHeading = "horomi-class 1";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// The most lines a names file or a class file has: more seats than a
// class, each with every sheet of a year.
constexpr std::size_t kMostLines = 20000;

// The code point of the UTF-8 sequence at text[at], and its length; none
// for a sequence that is not one (overlong, a surrogate, past U+10FFFF, cut).
std::optional<std::pair<char32_t, std::size_t>> codePointAt(std::string_view text, std::size_t at) {
    // The caller must pass at < text.size(), since the lead byte is read without a check. The cast
    // keeps bytes from 0x80 up positive where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return std::pair{static_cast<char32_t>(lead), std::size_t{1}};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1FU, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0FU, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07U, least = 0x10000;
    } else {
        // 80 to BF only continue a sequence, and F8 and above begin none.
        return std::nullopt;
    }
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each further byte adds six bits: E3 80 80 starts as 3, becomes 0xC0, then 0x3000, the
        // full-width space isSpace looks for.
        value = (value << 6) | (byte(at + i) & 0x3FU);
    }
    // least refuses a value written in more bytes than it needs: C0 80 decodes to 0, which is
    // below 0x80. Without it one character could have several byte forms.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\u3000'; }
// Tab, line feed and carriage return count as controls, not as spaces, so cleanName drops them
// even in the middle of a name. This is what keeps a name on one line of the class file.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The name as kept: none for broken UTF-8.
std::optional<std::string> cleanName(std::string_view name) {
    // Each character is held as its code point, for the tests, and a view of its own bytes in
    // name, for the output. The cut below therefore counts code points and cannot split a
    // sequence.
    std::vector<std::pair<char32_t, std::string_view>> kept;
    for (std::size_t at = 0; at < name.size();) {
        const auto point = codePointAt(name, at);
        if (!point) {
            return std::nullopt;
        }
        if (!isControl(point->first)) {
            kept.emplace_back(point->first, name.substr(at, point->second));
        }
        at += point->second;
    }
    // The spaces around it go after the cut, so that a name kept reads
    // back as itself.
    const auto first =
        std::find_if(kept.begin(), kept.end(), [](const auto& c) { return !isSpace(c.first); });
    kept.erase(kept.begin(), first);
    kept.resize(std::min(kept.size(), kLongestName));
    // The cut can leave a space at the end: of 39 letters, a space and more letters, 40 characters
    // stay and this loop takes them down to 39.
    while (!kept.empty() && isSpace(kept.back().first)) {
        kept.pop_back();
    }
    std::string out;
    for (const auto& c : kept) {
        out += c.second;
    }
    return out;
}

// The beginnings that make a spreadsheet read a field as a formula: = + -
// @, their full-width forms, a tab and a carriage return.
bool startsAsFormula(std::string_view text) {
    // nameField and readNamesFile must share this list: one adds the apostrophe and the other
    // takes it off by the same test.
    constexpr std::array<std::string_view, 10> kStarts = {
        "=", "+", "-", "@", "\t", "\r", "\uFF1D", "\uFF0B", "\uFF0D", "\uFF20"};
    return std::any_of(kStarts.begin(), kStarts.end(),
                       [&](std::string_view s) { return text.starts_with(s); });
}

// Quotes the field and doubles each quote inside it, the form splitCsvLine undoes: a"b becomes
// "a""b".
std::string csvField(std::string_view text) {
    std::string field = "\"";
    for (const char c : text) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + "\"";
}

// A name's field: kept as text with a leading apostrophe where a
// spreadsheet would run it.
std::string nameField(std::string_view name) {
    std::string text;
    if (startsAsFormula(name)) {
        text += '\'';
    }
    text += name;
    return csvField(text);
}

// The fields go in as they are, so callers pass them through csvField or nameField first.
void addRow(std::string& csv, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            csv += ',';
        }
        csv += fields[i];
    }
    csv += "\r\n";
}

using RecordKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
// Leaves out the record's spare, so records that differ only there count as one problem in tallies
// and missedSheetOf.
RecordKey keyOf(const ProblemRecord& p) { return {p.num1, p.op1, p.num2, p.op2, p.num3}; }

// The lines of a text: "\n", "\r\n" or "\r" ends one. A CSV's quoted field
// may hold a line end; splitCsvLine reports it as a field not closed.
std::vector<std::string_view> linesOf(std::string_view text) {
    // The views point into text, which must outlive them. Empty lines in the middle are kept so
    // that positions match line numbers, but a line end at the very end adds no further line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// The fields of one CSV line; none for a quoted field not closed on it.
std::optional<std::vector<std::string>> splitCsvLine(std::string_view line) {
    // Starts with one field, so even an empty line gives a field for the caller's front().
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool quotedField = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote stands for one and must be tested before the closing quote: "a""b"
            // reads as a"b.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == ',' || c == '\t') {
            fields.emplace_back();
            // A quote opens a quoted field only at the field's start; one further on, as in ab"c,
            // is kept as a plain character.
            quotedField = false;
        } else if (c == '"' && fields.back().empty() && !quotedField) {
            quoted = true;
            quotedField = true;
        } else {
            fields.back() += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    return fields;
}

// A seat written in a field: none when the field is no number at all, 0
// for a number outside 1..kLargestSeat.
std::optional<std::int32_t> seatOf(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    // Nine digits at most give 999999999, which fits an int32, so stoi cannot run over.
    if (field.empty() || field.size() > 9 ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::int32_t seat = std::stoi(std::string(field));
    return seat >= 1 && seat <= kLargestSeat ? seat : 0;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto point = codePointAt(text, at);
        if (!point) {
            return false;
        }
        at += point->second;
    }
    return true;
}

}  // namespace

Reading ClassResults::add(const PupilResult& result) {
    // The code is the identity of a result, and m_seen is tested before the cell changes. After
    // codes A and B for one cell, a second A is a Duplicate and the cell keeps B; without m_seen
    // the old result would come back.
    if (!m_seen.insert(resultCode(result)).second) {
        return Reading::Duplicate;
    }
    // The last result read wins the cell; the days are equal by the key, so nothing here compares
    // which is newer.
    const auto [at, added] =
        m_cells.insert_or_assign({result.seat, ClassColumn{result.day, result.button}}, result);
    (void)at;
    return added ? Reading::Added : Reading::Replaced;
}

bool ClassResults::setName(std::int32_t seat, std::string_view name) {
    const std::optional<std::string> clean = cleanName(name);
    if (seat < 1 || seat > kLargestSeat || !clean) {
        return false;
    }
    // A name that is empty after cleaning removes the seat's entry and still returns true, so
    // m_names holds no empty names and seats() lists no seat for one.
    if (clean->empty()) {
        m_names.erase(seat);
    } else {
        m_names[seat] = *clean;
    }
    return true;
}

// The view points into m_names and holds only until that seat's name is set again or erased. A
// seat without a name gives an empty view.
std::string_view ClassResults::name(std::int32_t seat) const {
    const auto at = m_names.find(seat);
    return at == m_names.end() ? std::string_view() : std::string_view(at->second);
}

std::vector<ClassColumn> ClassResults::columns() const {
    // The cells are ordered by seat first, so the same column comes up once for each seat that has
    // it; the set joins these and sorts by day, then button.
    std::set<ClassColumn> columns;
    for (const auto& [key, result] : m_cells) {
        columns.insert(key.second);
    }
    return {columns.begin(), columns.end()};
}

std::vector<std::int32_t> ClassResults::seats() const {
    std::set<std::int32_t> seats;
    for (const auto& [seat, name] : m_names) {
        seats.insert(seat);
    }
    for (const auto& [key, result] : m_cells) {
        seats.insert(key.first);
    }
    return {seats.begin(), seats.end()};
}

// The pointer leads into m_cells. A later add for the same cell assigns in place, so the pointer
// then shows the new result.
const PupilResult* ClassResults::cell(std::int32_t seat, const ClassColumn& column) const {
    const auto at = m_cells.find({seat, column});
    return at == m_cells.end() ? nullptr : &at->second;
}

std::vector<ProblemTally> ClassResults::tallies() const {
    // Two sets of seats per problem: those that had it and those that missed it. Sets, not
    // counters, because a pupil may meet a problem on several sheets and must count once.
    std::map<RecordKey, std::pair<ProblemRecord, std::array<std::set<std::int32_t>, 2>>> seen;
    for (const auto& [key, result] : m_cells) {
        const std::vector<ProblemRecord> problems = result.problems();
        const SheetMarks marks = result.marks();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            auto& entry = seen[keyOf(problems[i])];
            entry.first = problems[i];
            entry.second[0].insert(result.seat);
            // Mark i belongs to problem i, so problems() and marks() must run in step.
            if (marks.marks[i] == AnswerMark::Wrong) {
                entry.second[1].insert(result.seat);
            }
        }
    }
    std::vector<ProblemTally> tallies;
    for (const auto& [key, entry] : seen) {
        tallies.push_back({entry.first, static_cast<std::int32_t>(entry.second[0].size()),
                           static_cast<std::int32_t>(entry.second[1].size())});
    }
    // The swapped sides sort downwards: missed 3 of 5 comes before 3 of 4, and that before 2 of 9.
    // The sort is stable, so ties keep the key order of the map.
    std::stable_sort(tallies.begin(), tallies.end(), [](const auto& a, const auto& b) {
        return std::tie(b.missed, b.had) < std::tie(a.missed, a.had);
    });
    return tallies;
}

ClassSheet ClassResults::mostMissedSheet() const {
    ClassSheet sheet{kMostMissedRows, kMostMissedColumns, {}};
    const auto room = static_cast<std::size_t>(kMostMissedRows * kMostMissedColumns);
    for (const ProblemTally& tally : tallies()) {
        // Stopping at the first problem nobody missed is right only because tallies() sorts by
        // missed. With fewer than 20 slots the grid stays 10 by 2.
        if (tally.missed == 0 || sheet.slots.size() == room) {
            break;  // the most missed come first
        }
        sheet.slots.push_back(tally.problem);
    }
    if (sheet.slots.empty()) {
        throw Error(Cause::NothingToPrint);
    }
    return sheet;
}

ClassSheet ClassResults::missedSheetOf(std::int32_t seat) const {
    // The seat's results of its last day: the cells of its row, by day.
    std::vector<const PupilResult*> day;
    for (const auto& [key, result] : m_cells) {
        if (key.first != seat) {
            continue;
        }
        // A seat's cells come by rising day, so each new day throws out the one before and the
        // last day is what remains.
        if (!day.empty() && day.front()->day != result.day) {
            day.clear();
        }
        day.push_back(&result);
    }
    std::vector<ProblemRecord> missed;
    std::set<RecordKey> kept;
    ClassSheet sheet;
    for (const PupilResult* result : day) {
        // The sheet starts at 0 by 0, so the first result sets the grid; a later one replaces it
        // only when it has more slots.
        if (result->rows * result->columns > sheet.rows * sheet.columns) {
            sheet.rows = result->rows;
            sheet.columns = result->columns;
        }
        const std::vector<ProblemRecord> problems = result->problems();
        const SheetMarks marks = result->marks();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            // The insert comes second in the test on purpose: only a missed problem enters kept,
            // so one solved on one sheet and missed on the next is still taken.
            if (marks.marks[i] == AnswerMark::Wrong && kept.insert(keyOf(problems[i])).second) {
                missed.push_back(problems[i]);
            }
        }
    }
    if (missed.empty()) {
        throw Error(Cause::NothingToPrint);
    }
    if (missed.size() > static_cast<std::size_t>(sheet.rows * sheet.columns)) {
        // The first grid that holds them is the smallest only while MixQuotaTable runs from small
        // totals to large; back() as the largest rests on the same order.
        const auto holds = std::find_if(
            MixQuotaTable.begin(), MixQuotaTable.end(),
            [&](const MixQuota& q) { return static_cast<std::size_t>(q.total) >= missed.size(); });
        const MixQuota& grid = holds == MixQuotaTable.end() ? MixQuotaTable.back() : *holds;
        sheet.rows = grid.rows;
        sheet.columns = grid.columns;
        missed.resize(std::min(missed.size(), static_cast<std::size_t>(grid.total)));
    }
    sheet.slots = std::move(missed);
    return sheet;
}

std::string ClassResults::csv() const {
    std::string csv(kBom);
    const std::vector<ClassColumn> all = columns();
    std::vector<std::string> heading = {csvField(classWord(ClassWord::Seat)),
                                        csvField(classWord(ClassWord::Name))};
    for (const ClassColumn& column : all) {
        const std::string caption = columnCaption(column) + " ";
        // The order of these words must match that of the values below. Two columns give 2 + 2 * 3
        // = 8 fields in a row.
        for (const ClassWord word : {ClassWord::Right, ClassWord::Problems, ClassWord::Seconds}) {
            heading.push_back(csvField(caption + std::string(classWord(word))));
        }
    }
    addRow(csv, heading);
    for (const std::int32_t seat : seats()) {
        std::vector<std::string> row = {csvField(std::to_string(seat)), nameField(name(seat))};
        for (const ClassColumn& column : all) {
            const PupilResult* result = cell(seat, column);
            const SheetMarks marks = result ? result->marks() : SheetMarks{};
            for (const std::string& value :
                 {std::to_string(marks.right), std::to_string(marks.total),
                  std::to_string(result ? result->seconds : 0)}) {
                // A pupil without this sheet gets three empty fields, not zeros; leaving them out
                // would shift the later columns.
                row.push_back(result ? csvField(value) : csvField(""));
            }
        }
        addRow(csv, row);
    }
    // The blank line parts the two tables. readNamesFile passes it over, and the problem rows too,
    // since problemText always holds signs and is no seat number.
    csv += "\r\n";
    addRow(csv, {csvField(classWord(ClassWord::Problem)), csvField(classWord(ClassWord::Had)),
                 csvField(classWord(ClassWord::Missed))});
    for (const ProblemTally& tally : tallies()) {
        addRow(csv, {csvField(problemText(tally.problem)), csvField(std::to_string(tally.had)),
                     csvField(std::to_string(tally.missed))});
    }
    return csv;
}

std::string ClassResults::classFile() const {
    std::string file = std::string(kClassFileHeading) + "\n";
    for (const auto& [seat, name] : m_names) {
        file += "name\t" + std::to_string(seat) + "\t" + name + "\n";
    }
    for (const auto& [key, result] : m_cells) {
        file += "code\t" + resultCode(result) + "\n";
    }
    return file;
}

std::optional<ClassResults> readClassFile(std::string_view text) {
    if (text.size() > kLargestClassFile) {
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.empty() || lines.front() != kClassFileHeading || lines.size() > kMostLines) {
        return std::nullopt;
    }
    // Filled on the side and returned only when every line holds, so a bad file never yields half
    // a class.
    ClassResults results;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with("code\t")) {
            const ParsedResult parsed = parseResultCode(line.substr(5));
            // classFile writes one code per cell, so a repeated code marks a file it did not
            // write.
            if (!parsed.result || results.add(*parsed.result) == Reading::Duplicate) {
                return std::nullopt;
            }
        } else if (line.starts_with("name\t")) {
            // In name, tab, 12, tab, ab the second tab is at 7: the seat is the 2 characters from
            // 5 and the name starts at 8.
            const std::size_t tab = line.find('\t', 5);
            const std::optional<std::int32_t> seat =
                tab == std::string_view::npos ? std::nullopt : seatOf(line.substr(5, tab - 5));
            if (!seat || *seat == 0 || !results.setName(*seat, line.substr(tab + 1))) {
                return std::nullopt;
            }
        } else if (!line.empty()) {
            return std::nullopt;
        }
    }
    return results;
}

NamesFile readNamesFile(std::string_view text) {
    NamesFile file;
    // Without this the mark would stick to the first field, and a seat on the first line would
    // pass for a heading.
    if (text.starts_with(kBom)) {
        text.remove_prefix(kBom.size());
    }
    const std::vector<std::string_view> lines = linesOf(text);
    if (text.size() > kLargestClassFile || lines.size() > kMostLines) {
        file.badLine = 1;
        return file;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto fields = splitCsvLine(lines[i]);
        // The whole line is checked before the seat is read, so a heading in another encoding
        // stops the reading too. Names from earlier lines stay in the list, so the caller must
        // look at badLine.
        if (!fields || !isValidUtf8(lines[i])) {
            file.badLine = i + 1;
            return file;
        }
        const std::optional<std::int32_t> seat = seatOf(fields->front());
        if (!seat) {
            continue;  // a heading, an empty line, the problems' table
        }
        std::string name = fields->size() > 1 ? (*fields)[1] : std::string();
        // Undoes nameField: '=1 becomes =1, while an apostrophe before plain text stays part of
        // the name.
        if (name.size() > 1 && name.front() == '\'' && startsAsFormula(name.substr(1))) {
            name.erase(0, 1);
        }
        const std::optional<std::string> clean = cleanName(name);
        if (*seat == 0 || !clean) {
            file.badLine = i + 1;
            return file;
        }
        file.names.emplace_back(*seat, *clean);
    }
    return file;
}

std::string columnCaption(const ClassColumn& column) {
    // The sign is tested before the cast, since a negative button would turn into a huge index. An
    // index outside kButtons gets the word for other sheets.
    const std::string kind =
        column.button >= 0 && static_cast<std::size_t>(column.button) < kButtons.size()
            ? spokenName(kButtons[static_cast<std::size_t>(column.button)])
            : std::string(classWord(ClassWord::OtherSheet));
    const CalendarDate date = dateOfDay(column.day);
    return kind + " " + fillClassWord(ClassWord::ColumnDay, date.month, date.day);
}

std::string problemText(const ProblemRecord& p) {
    // Any op but CodeMinus shows as a plus.
    const auto sign = [](std::int32_t op) { return op == CodeMinus ? " \u2212 " : " + "; };
    return std::to_string(p.num1) + sign(p.op1) + std::to_string(p.num2) + sign(p.op2) +
           std::to_string(p.num3) + " =";
}

}  // namespace horomi
