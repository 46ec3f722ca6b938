/*
 * Turns a pupil's solved sheet into a short code that can be typed or put in a link, and turns
 * such a code back into the result. A result is built from slots, answers, seat, time and day and
 * has to pass holdable; resultCode then packs it into bits, adds a checksum and spells the bytes
 * as letters. parseResultCode goes the other way and at the end encodes what it read once more, so
 * the writer and readPayload must change together. Both sides number problems by their place in
 * the one sorted list made from the problem families, so a change to what the families produce can
 * change what a code means.
 */
#include "api/result_code.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>

#include "commands/command_table.h"
#include "printing/print_worksheets.h"
#include "problems/problem_families.h"

namespace horomi {
namespace {

// The layout of a code, as bits from the first, each field most significant
// bit first:
//   version 4 | button 6 | rows 5 | columns 3 | seat 6 | day 14 | seconds 16
//   | slots 8 | packed 1 | listed 1
//   then, unless listed, the widths of num1, num2 and num3: 3 bits each
//   then per slot, unless packed: 1 when it holds a problem
//   then per problem: when listed its place among every problem of the
//   families (kListedWidth bits), else num1, op1 (1: minus), num2, op2, num3
//   in their widths
//   then per answer: 1 when right, else 0 and 7 bits: the number 0..99,
//   kEmptyAnswer or kUnreadableAnswer
// zero bits up to a whole byte, then a CRC-16 of those bytes, the whole in
// base 32 with zero bits up to the last letter. Every sheet a press makes
// is listed; a sheet kept from elsewhere may not be.
constexpr std::uint32_t kVersion = 1;
// This value and the next lie above the largest written number, 99, and below 128, so they share
// the 7 bits of an answer without being mistaken for a number.
constexpr std::uint32_t kEmptyAnswer = 100;
constexpr std::uint32_t kUnreadableAnswer = 101;
// This limit and the two below are the largest values their fields hold: 5 bits for rows, 3 for
// columns and 8 for slots.
constexpr std::int32_t kLargestRows = 31;
constexpr std::int32_t kLargestColumns = 7;
constexpr std::size_t kLargestSlots = 255;
// In bytes: 62 bits of fields, one listed problem of 11 bits and its
// answer, and the checksum.
constexpr std::size_t kShortestCode = 11;

// The letters of a code: digits and capitals without I, L, O and U.
constexpr std::string_view kLetters = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

class BitWriter {
public:
    // Higher bits than width are dropped without notice, so the value has to fit: put(5, 4)
    // appends 0, 1, 0, 1.
    void put(std::uint32_t value, int width) {
        for (int bit = width - 1; bit >= 0; --bit) {
            m_bits.push_back(((value >> bit) & 1U) != 0);
        }
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out((m_bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < m_bits.size(); ++i) {
            if (m_bits[i]) {
                // Bit 0 goes to the top of byte 0 and bit 9 to 0x40 of byte 1. Bits past the last
                // one put stay zero, which is the padding atPaddedEnd looks for.
                out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80U >> (i % 8)));
            }
        }
        return out;
    }

private:
    std::vector<bool> m_bits;
};

// Takes bits back in the order BitWriter put them. It keeps a view of the bytes, not a copy, so
// they must outlive the reader.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // The next width bits, none past the end.
    std::optional<std::uint32_t> take(int width) {
        // Checked before anything is read, so a refused take leaves the position where it was.
        if (static_cast<std::size_t>(width) > left()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i, ++m_at) {
            value = (value << 1) | ((m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1U);
        }
        return value;
    }
    std::size_t left() const { return m_bytes.size() * 8 - m_at; }
    // Whether what is left is the zero bits that end the last byte.
    bool atPaddedEnd() {
        // Padding is at most 7 bits. A whole byte left over means more data than the fields
        // account for. With nothing left, take(0) gives 0 and the end is accepted.
        if (left() >= 8) {
            return false;
        }
        const std::optional<std::uint32_t> rest = take(static_cast<int>(left()));
        return rest.value_or(0) == 0;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF).
std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        // The byte enters at the top of the 16-bit register. Bits pushed above it in the eight
        // rounds do not affect the 0x8000 test and are cut off after them.
        crc ^= static_cast<std::uint32_t>(byte) << 8;
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 0x8000U) != 0 ? ((crc << 1) ^ 0x1021U) : (crc << 1);
        }
        crc &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc);
}

bool recordLess(const ProblemRecord& a, const ProblemRecord& b) {
    // This order decides each problem's number in a listed code. The fields eq and spare take no
    // part in it.
    return std::tie(a.num1, a.op1, a.num2, a.op2, a.num3) <
           std::tie(b.num1, b.op1, b.num2, b.op2, b.num3);
}

// Every problem of the families, each once, in the order of recordLess.
const std::vector<ProblemRecord>& listedProblems() {
    // Built on the first call and kept from then on. An index into this list is what a code
    // stores, so a problem added to or taken from a family can shift the numbers of others, and
    // codes made earlier would then read differently or be refused.
    static const std::vector<ProblemRecord> listed = [] {
        const auto list = std::make_unique<ProblemList>();  // large: not on the stack
        std::vector<ProblemRecord> all;
        for (const ProblemFamily& f : kProblemFamilies) {
            // One list serves all the families in turn, so it is emptied before each run;
            // otherwise an earlier family's problems could be copied again. The copy takes the
            // first count() records alone.
            list->clearProblems();
            f.run(*list);
            all.insert(all.end(), list->records().begin(), list->records().begin() + list->count());
        }
        // Sorting has to come first: unique drops equal neighbours only, and listedPlace searches
        // by halves.
        std::sort(all.begin(), all.end(), recordLess);
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return listed;
}

std::optional<std::uint32_t> listedPlace(const ProblemRecord& record) {
    const std::vector<ProblemRecord>& listed = listedProblems();
    const auto at = std::lower_bound(listed.begin(), listed.end(), record, recordLess);
    // The search gives the first record not less than the one sought, which may be a different,
    // larger one, so equality has the last word.
    if (at == listed.end() || !(*at == record)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(at - listed.begin());
}

// The bits needed to write numbers up to largest: 7 takes 3, 8 takes 4. Zero still takes 1, since
// readPayload refuses a width of 0.
int widthOf(std::uint32_t largest) {
    return std::max(1, static_cast<int>(std::bit_width(largest)));
}

// Taken from the last index rather than the count: a list of 1024 problems would end at 1023 and
// need 10 bits, not 11.
int listedWidth() { return widthOf(static_cast<std::uint32_t>(listedProblems().size() - 1)); }

// The value of a letter of a code as typed, -1 for a letter no code has.
int letterValue(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    switch (c) {
        case 'O':
            c = '0';
            break;
        case 'I':
        case 'L':
            c = '1';
            break;
        default:
            break;
    }
    const std::size_t at = kLetters.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

struct Letters {
    std::vector<std::uint8_t> bytes;
    bool padded = true;  // the last letter ends in fewer than 5 zero bits
};

// The bytes of a code's letters; none for a letter no code has.
std::optional<Letters> lettersToBytes(std::string_view text) {
    Letters letters;
    std::vector<std::uint8_t>& bytes = letters.bytes;
    std::uint32_t buffer = 0;
    int held = 0;
    for (const char c : text) {
        // Skipped wherever they stand, so the groups of groupedResultCode read back as the plain
        // code.
        if (c == ' ' || c == '-') {
            continue;
        }
        const int value = letterValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        held += 5;
        // At most 7 bits were waiting, so a letter brings them to 12 at most and completes no more
        // than one byte. Bytes already taken remain higher up in buffer, but the mask keeps them
        // out.
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>((buffer >> held) & 0xFFU));
        }
    }
    // Two letters are 10 bits: one byte and 2 bits over, which must be zero. With 5 or more bits
    // over, the last letter added nothing to the bytes, so the text is not one bytesToLetters
    // writes.
    letters.padded = held < 5 && (buffer & ((1U << held) - 1U)) == 0;
    return letters;
}

std::string bytesToLetters(std::span<const std::uint8_t> bytes) {
    std::string text;
    std::uint32_t buffer = 0;
    int held = 0;
    for (const std::uint8_t byte : bytes) {
        // At most 4 bits wait from the byte before, so 16 bits are ample for them and the 8 new
        // ones.
        buffer = ((buffer << 8) | byte) & 0xFFFFU;
        held += 8;
        while (held >= 5) {
            held -= 5;
            text += kLetters[(buffer >> held) & 31U];
        }
    }
    // The last bits move to the top of their letter: a single byte gives one letter of 5 bits,
    // then 3 bits shifted left by 2 for a second.
    if (held > 0) {
        text += kLetters[(buffer << (5 - held)) & 31U];
    }
    return text;
}

bool isWholeProblem(const ProblemRecord& record) {
    const std::optional<std::int32_t> answer = problemResult(record);
    return record.spare == 0 && answer && *answer >= 0 && *answer <= kLargestWrittenAnswer;
}

// The number matters for the kind Number alone; for the other two a code keeps just the kind.
bool isWritten(const WrittenAnswer& answer) {
    return answer.kind != WrittenAnswer::Kind::Number ||
           (answer.number >= 0 && answer.number <= kLargestWrittenAnswer);
}

// Whether a result is one a code can hold.
bool holdable(const PupilResult& r) {
    const bool button = r.button == kNoButton ||
                        (r.button >= 0 && static_cast<std::size_t>(r.button) < kButtons.size());
    // The order counts: rows and columns are held to 31 and 7 before they are multiplied, and
    // slots is known to be filled before back() is called. A blank last slot is refused, so the
    // same problems cannot also be written with blanks trailing after them.
    if (!button || r.rows < 1 || r.rows > kLargestRows || r.columns < 1 ||
        r.columns > kLargestColumns || !isSheetGrid(r.rows, r.columns) || r.seat < 1 ||
        r.seat > kLargestSeat || r.seconds < 0 || r.seconds > kLongestSeconds || r.day < 0 ||
        r.day >= kDayLimit || r.slots.empty() ||
        r.slots.size() > static_cast<std::size_t>(r.rows * r.columns) ||
        r.slots.size() > kLargestSlots || r.slots.back().isEmpty()) {
        return false;
    }
    std::size_t problems = 0;
    for (const ProblemRecord& slot : r.slots) {
        if (slot.isEmpty()) {
            continue;
        }
        if (!isWholeProblem(slot)) {
            return false;
        }
        ++problems;
    }
    // There is one answer per problem, not per slot: ten slots with two blanks need eight answers.
    // resultCode relies on this when it uses an answer's index to look up its mark.
    return problems == r.answers.size() &&
           std::all_of(r.answers.begin(), r.answers.end(), isWritten);
}

std::uint32_t opBit(std::int32_t op) { return op == CodeMinus ? 1U : 0U; }

// Mirrors resultCode field by field, stopping at the first value that cannot be right. It leaves
// the reader just after the last answer, so that the caller can check the padding.
std::optional<PupilResult> readPayload(BitReader& in) {
    PupilResult r;
    // Reads one field and tells whether the bits were there; on a short read the target becomes 0.
    const auto field = [&in](int width, std::int32_t& into) {
        const std::optional<std::uint32_t> value = in.take(width);
        into = static_cast<std::int32_t>(value.value_or(0));
        return value.has_value();
    };
    std::int32_t version = 0;
    std::int32_t slotCount = 0;
    std::int32_t packed = 0;
    std::int32_t listed = 0;
    std::array<std::int32_t, 3> widths{};
    // The || chain both reads and checks: its left-to-right order is the order of the fields in
    // the code, and it stops at the first failure.
    if (!field(4, version) || version != static_cast<std::int32_t>(kVersion) ||
        !field(6, r.button) || !field(5, r.rows) || !field(3, r.columns) || !field(6, r.seat) ||
        !field(14, r.day) || !field(16, r.seconds) || !field(8, slotCount) || !field(1, packed) ||
        !field(1, listed) || slotCount < 1) {
        return std::nullopt;
    }
    if (listed == 0 &&
        (!field(3, widths[0]) || !field(3, widths[1]) || !field(3, widths[2]) ||
         std::any_of(widths.begin(), widths.end(), [](std::int32_t w) { return w < 1; }))) {
        return std::nullopt;
    }
    // A packed sheet carries no map, so all its slots start as present.
    std::vector<bool> present(static_cast<std::size_t>(slotCount), true);
    if (packed == 0) {
        for (std::size_t i = 0; i < present.size(); ++i) {
            std::int32_t bit = 0;
            if (!field(1, bit)) {
                return std::nullopt;
            }
            present[i] = bit != 0;
        }
    }
    r.slots.resize(present.size());
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (!present[i]) {
            continue;
        }
        ProblemRecord& p = r.slots[i];
        if (listed != 0) {
            std::int32_t place = 0;
            // The width usually has room for more than the list holds: 1000 problems would take 10
            // bits, which reach 1023. A place past the end is therefore refused before it is used
            // as an index.
            if (!field(listedWidth(), place) ||
                static_cast<std::size_t>(place) >= listedProblems().size()) {
                return std::nullopt;
            }
            p = listedProblems()[static_cast<std::size_t>(place)];
            continue;
        }
        std::int32_t op1 = 0;
        std::int32_t op2 = 0;
        if (!field(widths[0], p.num1) || !field(1, op1) || !field(widths[1], p.num2) ||
            !field(1, op2) || !field(widths[2], p.num3)) {
            return std::nullopt;
        }
        // The code has no bit for the equals sign, so it is filled in here. Without it the record
        // would lack a field that the sheet's own records carry.
        p.op1 = op1 != 0 ? CodeMinus : CodePlus;
        p.op2 = op2 != 0 ? CodeMinus : CodePlus;
        p.eq = CodeEquals;
        if (!isWholeProblem(p)) {
            return std::nullopt;
        }
    }
    // The answers come after all the problems, so the slots have to be complete before this point.
    // Blank slots have no answer bits.
    const std::vector<ProblemRecord> problems = r.problems();
    for (const ProblemRecord& problem : problems) {
        std::int32_t right = 0;
        if (!field(1, right)) {
            return std::nullopt;
        }
        // A written number cannot equal -1, and holdable refuses it as an answer, so a problem
        // without a result does not get through.
        const std::int32_t answer = problemResult(problem).value_or(-1);
        // A right answer is stored as a single bit; its number is worked out again from the
        // problem.
        if (right != 0) {
            r.answers.push_back({WrittenAnswer::Kind::Number, answer});
            continue;
        }
        std::int32_t written = 0;
        if (!field(7, written)) {
            return std::nullopt;
        }
        if (written == static_cast<std::int32_t>(kEmptyAnswer)) {
            r.answers.push_back({WrittenAnswer::Kind::Empty, 0});
        } else if (written == static_cast<std::int32_t>(kUnreadableAnswer)) {
            r.answers.push_back({WrittenAnswer::Kind::Unreadable, 0});
        } else if (written <= kLargestWrittenAnswer && written != answer) {
            r.answers.push_back({WrittenAnswer::Kind::Number, written});
        } else {
            return std::nullopt;  // past the values, or a right answer marked wrong
        }
    }
    // Covers what the steps above leave open: the button's range, a grid that some button prints,
    // seat, day, seconds and a blank last slot.
    if (!holdable(r)) {
        return std::nullopt;
    }
    return r;
}

}  // namespace

// Leaves out the blanks but keeps the order, so the i-th problem here belongs to answers[i].
std::vector<ProblemRecord> PupilResult::problems() const {
    std::vector<ProblemRecord> out;
    std::copy_if(slots.begin(), slots.end(), std::back_inserter(out),
                 [](const ProblemRecord& p) { return !p.isEmpty(); });
    return out;
}

SheetMarks PupilResult::marks() const {
    SheetMarks marks;
    const std::vector<ProblemRecord> list = problems();
    marks.total = static_cast<std::int32_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An answer missing at the end counts as empty, and so as wrong.
        const WrittenAnswer written = i < answers.size() ? answers[i] : WrittenAnswer{};
        // A problem without a result gives an empty optional, which equals no number, so it is
        // marked wrong too.
        const bool right =
            written.kind == WrittenAnswer::Kind::Number && problemResult(list[i]) == written.number;
        marks.marks.push_back(right ? AnswerMark::Right : AnswerMark::Wrong);
        marks.right += right ? 1 : 0;
    }
    return marks;
}

// The number of an empty or unreadable answer is ignored, as a code does not carry it; a result
// read back thus equals the one encoded. The four-iterator std::equal also compares the lengths.
bool operator==(const PupilResult& a, const PupilResult& b) {
    const auto sameAnswer = [](const WrittenAnswer& x, const WrittenAnswer& y) {
        return x.kind == y.kind && (x.kind != WrittenAnswer::Kind::Number || x.number == y.number);
    };
    return a.button == b.button && a.rows == b.rows && a.columns == b.columns &&
           a.slots == b.slots && a.seat == b.seat && a.seconds == b.seconds && a.day == b.day &&
           std::equal(a.answers.begin(), a.answers.end(), b.answers.begin(), b.answers.end(),
                      sameAnswer);
}

namespace {

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar, by
// 400-year eras.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Division rounds toward zero, so negative years are moved down by 399 first to land in the
    // right era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
    // March, 31 for April, 61 for May.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Day 0 of a result, 19723 days after 1970-01-01. dayOfDate and dateOfDay both count from it, and
// so do the days inside codes.
const std::int64_t kDayZero = daysFromCivil(2024, 1, 1);

}  // namespace

std::optional<std::int32_t> dayOfDate(std::int32_t year, std::int32_t month, std::int32_t day) {
    // The day has no upper limit here. 30 February 2024 becomes day 60, which dateOfDay gives back
    // as 1 March, and the comparison below turns it away.
    if (year < 2024 || year > 2100 || month < 1 || month > 12 || day < 1) {
        return std::nullopt;
    }
    const std::int64_t n = daysFromCivil(year, month, day) - kDayZero;
    if (n < 0 || n >= kDayLimit) {
        return std::nullopt;
    }
    // A day past its month's end ("2月30日") comes back as another date.
    const CalendarDate back = dateOfDay(static_cast<std::int32_t>(n));
    if (back.year != year || back.month != month || back.day != day) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(n);
}

// Day 60 as an example: z is 739251, so era is 5 and doe 8766; yoe is 24, doy 0 and mp 0, which
// gives 2024-03-01.
CalendarDate dateOfDay(std::int32_t day) {
    // The inverse of daysFromCivil.
    const std::int64_t z = kDayZero + day + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections take the leap days out before dividing by 365. Day 1460, the leap day that
    // closes the fourth year, gives 1459 / 365 = 3, where 1460 / 365 would already be 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp + (mp < 10 ? 3 : -9);
    // January and February were counted with the year before, so they get their 1 back.
    return {static_cast<std::int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0)),
            static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
}

std::optional<PupilResult> resultOfSheet(const PracticeSheet& sheet,
                                         std::span<const WrittenAnswer> answers,
                                         std::int32_t button, std::int32_t seat,
                                         std::int64_t milliseconds, std::int32_t day) {
    // slotsOf ends at the sheet's last problem, which suits holdable's rule against a blank last
    // slot.
    return resultOfSlots(slotsOf(sheet), sheet.rows, sheet.columns, answers, button, seat,
                         milliseconds, day);
}

std::optional<PupilResult> resultOfSlots(std::span<const ProblemRecord> slots, std::int32_t rows,
                                         std::int32_t columns,
                                         std::span<const WrittenAnswer> answers,
                                         std::int32_t button, std::int32_t seat,
                                         std::int64_t milliseconds, std::int32_t day) {
    PupilResult r;
    r.button = button;
    r.rows = rows;
    r.columns = columns;
    r.slots.assign(slots.begin(), slots.end());
    r.answers.assign(answers.begin(), answers.end());
    r.seat = seat;
    // Part seconds are dropped, so 61999 ms is 61. A negative time becomes 0 and a very long one
    // the limit, instead of the result being refused; clamping before the cast also keeps the
    // value within 32 bits.
    r.seconds = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(milliseconds / 1000, 0, kLongestSeconds));
    r.day = day;
    if (!holdable(r)) {
        return std::nullopt;
    }
    return r;
}

// Expects a result that holdable accepts and does not check again. Packed, listed and the widths
// follow from the slots alone, so equal results give equal codes, which parseResultCode depends
// on.
std::string resultCode(const PupilResult& r) {
    std::array<std::uint32_t, 3> largest{};
    bool packed = true;
    bool listed = true;
    for (const ProblemRecord& p : r.slots) {
        packed = packed && !p.isEmpty();
        // A single problem outside the list makes the whole sheet unlisted, and all its problems
        // are then written out in numbers.
        listed = listed && (p.isEmpty() || listedPlace(p).has_value());
        largest[0] = std::max(largest[0], static_cast<std::uint32_t>(p.num1));
        largest[1] = std::max(largest[1], static_cast<std::uint32_t>(p.num2));
        largest[2] = std::max(largest[2], static_cast<std::uint32_t>(p.num3));
    }
    // One width per column of numbers for the whole sheet: if the largest num1 is 18, each num1
    // takes 5 bits.
    const std::array<int, 3> widths{widthOf(largest[0]), widthOf(largest[1]), widthOf(largest[2])};
    BitWriter out;
    out.put(kVersion, 4);
    out.put(static_cast<std::uint32_t>(r.button), 6);
    out.put(static_cast<std::uint32_t>(r.rows), 5);
    out.put(static_cast<std::uint32_t>(r.columns), 3);
    out.put(static_cast<std::uint32_t>(r.seat), 6);
    out.put(static_cast<std::uint32_t>(r.day), 14);
    out.put(static_cast<std::uint32_t>(r.seconds), 16);
    out.put(static_cast<std::uint32_t>(r.slots.size()), 8);
    out.put(packed ? 1U : 0U, 1);
    out.put(listed ? 1U : 0U, 1);
    if (!listed) {
        for (const int width : widths) {
            out.put(static_cast<std::uint32_t>(width), 3);
        }
    }
    if (!packed) {
        for (const ProblemRecord& p : r.slots) {
            out.put(p.isEmpty() ? 0U : 1U, 1);
        }
    }
    for (const ProblemRecord& p : r.slots) {
        if (p.isEmpty()) {
            continue;
        }
        if (listed) {
            // The fallback 0 is not reached: listed is true only when each problem's place was
            // found above.
            out.put(listedPlace(p).value_or(0), listedWidth());
            continue;
        }
        out.put(static_cast<std::uint32_t>(p.num1), widths[0]);
        out.put(opBit(p.op1), 1);
        out.put(static_cast<std::uint32_t>(p.num2), widths[1]);
        out.put(opBit(p.op2), 1);
        out.put(static_cast<std::uint32_t>(p.num3), widths[2]);
    }
    const SheetMarks marks = r.marks();
    for (std::size_t i = 0; i < r.answers.size(); ++i) {
        if (marks.marks[i] == AnswerMark::Right) {
            out.put(1, 1);
            continue;
        }
        out.put(0, 1);
        const WrittenAnswer& a = r.answers[i];
        // A wrong 12 is a 0 bit followed by 0001100.
        out.put(a.kind == WrittenAnswer::Kind::Empty        ? kEmptyAnswer
                : a.kind == WrittenAnswer::Kind::Unreadable ? kUnreadableAnswer
                                                            : static_cast<std::uint32_t>(a.number),
                7);
    }
    std::vector<std::uint8_t> bytes = out.bytes();
    // Computed over the padded bytes before the checksum joins them, then added high byte first,
    // as parseResultCode reads it.
    const std::uint16_t crc = crc16(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
    return bytesToLetters(bytes);
}

std::string groupedResultCode(std::string_view code) {
    std::string text;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // A space goes before each fourth character but not the first: 0123456789 becomes 0123
        // 4567 89.
        if (i > 0 && i % 4 == 0) {
            text += ' ';
        }
        text += code[i];
    }
    return text;
}

ParsedResult parseResultCode(std::string_view text) {
    ParsedResult parsed;
    // The limit applies to the text as typed, spaces and hyphens included, before any of it is
    // decoded. Up to the length check below, a refusal is the one ParsedResult starts with.
    if (text.size() > kLongestCodeText) {
        return parsed;
    }
    const std::optional<Letters> letters = lettersToBytes(text);
    // The shortest code: the fields before the first problem, one problem
    // and its answer, and the checksum.
    if (!letters || letters->bytes.size() < kShortestCode) {
        return parsed;
    }
    // From here on the text has the shape of a code, so each early return reports damage. Success
    // does not reset this, so callers must look at result first.
    parsed.refusal = CodeRefusal::Damaged;
    if (!letters->padded) {
        return parsed;
    }
    const std::vector<std::uint8_t>* bytes = &letters->bytes;
    // The length check above leaves at least 11 bytes, so taking off the 2 of the checksum cannot
    // go below zero.
    const std::span<const std::uint8_t> body(bytes->data(), bytes->size() - 2);
    const std::uint16_t crc = static_cast<std::uint16_t>(((*bytes)[bytes->size() - 2] << 8) |
                                                         (*bytes)[bytes->size() - 1]);
    if (crc16(body) != crc) {
        return parsed;
    }
    BitReader in(body);
    std::optional<PupilResult> result = readPayload(in);
    // The padding can be checked only after readPayload has taken all the fields, which the order
    // of the || ensures.
    if (!result || !in.atPaddedEnd()) {
        return parsed;
    }
    // Only the one code of a result is one: not another spelling of its
    // fields (wider numbers, a blank-slot map of a packed sheet).
    std::string canonical;
    for (const char c : text) {
        if (c != ' ' && c != '-') {
            // lettersToBytes has accepted all these letters, so the value is not -1. Going through
            // it also evens out small letters and an O typed for 0 before the comparison.
            canonical += kLetters[static_cast<std::size_t>(letterValue(c))];
        }
    }
    if (resultCode(*result) != canonical) {
        return parsed;
    }
    parsed.result = std::move(result);
    return parsed;
}

std::string resultLink(const PupilResult& result) {
    return std::string(kResultLinkPrefix) + resultCode(result);
}

// The view returned points into hash, whose text must outlive it. What follows the prefix is not
// checked here; that is left to parseResultCode.
std::optional<std::string_view> codeOfResultLink(std::string_view hash) {
    if (!hash.starts_with(kResultLinkPrefix)) {
        return std::nullopt;
    }
    return hash.substr(kResultLinkPrefix.size());
}

}  // namespace horomi
