#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/practice_sheet.h"
#include "problems/problem_list.h"

namespace horomi {

// A pupil's marked sheet as it travels to the teacher's device, with no
// server between: as a QR code and a short text code on the tablet, or in
// the `#` part of a link. The code is the same text in all three.

// The 出席番号 a pupil picks: 1..kLargestSeat.
inline constexpr std::int32_t kLargestSeat = 45;
// A sheet that no button made (the missed problems of another, もういちど).
inline constexpr std::int32_t kNoButton = 63;
// The time taken, in whole seconds, is kept up to this (about 18 hours).
inline constexpr std::int32_t kLongestSeconds = 65535;
// The day is a count of days from 2024-01-01 (day 0), below this (2068).
inline constexpr std::int32_t kDayLimit = 1 << 14;
// The longest text a parser reads at all, before anything else.
inline constexpr std::size_t kLongestCodeText = 2000;

// One pupil's result: which sheet (the button that made it, its grid and
// its slots exactly), what was written for each problem, who, how long it
// took and on which day.
struct PupilResult {
    std::int32_t button = kNoButton;  // an index of kButtons, or kNoButton
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    // Row by row up to the last problem, as slotsOf gives them: an empty
    // record is a blank slot, every other one a problem with an answer of
    // 0..kLargestWrittenAnswer.
    std::vector<ProblemRecord> slots;
    std::vector<WrittenAnswer> answers;  // one per problem, in reading order
    std::int32_t seat = 0;               // 出席番号, 1..kLargestSeat
    std::int32_t seconds = 0;            // 0..kLongestSeconds
    std::int32_t day = 0;                // 0..kDayLimit - 1

    // The problems, in reading order.
    std::vector<ProblemRecord> problems() const;
    // The mark of each answer: right when its number is the problem's answer.
    SheetMarks marks() const;
    friend bool operator==(const PupilResult&, const PupilResult&);
};

// The day number of a date of the Gregorian calendar, none outside
// 2024-01-01 .. the last day below kDayLimit or for a date that is no day.
std::optional<std::int32_t> dayOfDate(std::int32_t year, std::int32_t month, std::int32_t day);
struct CalendarDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};
CalendarDate dateOfDay(std::int32_t day);

// The result of a marked practice sheet: its problems and the answers
// written, the button that made it (kNoButton when none did), the pupil's
// seat, the time in milliseconds (clamped into 0..kLongestSeconds whole
// seconds) and the day. None when it is nothing a code can hold: a seat or
// day out of range, a button past the table, a grid no sheet has, no
// problem, or answers that are not one per problem or not 0..99.
std::optional<PupilResult> resultOfSheet(const PracticeSheet& sheet,
                                         std::span<const WrittenAnswer> answers,
                                         std::int32_t button, std::int32_t seat,
                                         std::int64_t milliseconds, std::int32_t day);

// The same of a sheet's slots (slotsOf) on its grid.
std::optional<PupilResult> resultOfSlots(std::span<const ProblemRecord> slots, std::int32_t rows,
                                         std::int32_t columns,
                                         std::span<const WrittenAnswer> answers,
                                         std::int32_t button, std::int32_t seat,
                                         std::int64_t milliseconds, std::int32_t day);

// The text code of a result that resultOfSheet (or parseResultCode) gave:
// upper-case letters and digits only, as a QR code's alphanumeric mode holds
// them. Its last 16 bits are a checksum of the rest.
std::string resultCode(const PupilResult& result);

// The code as a pupil shows it under the QR code: groups of four.
std::string groupedResultCode(std::string_view code);

enum class CodeRefusal : std::uint8_t {
    NotACode,  // letters no code has, too short or too long: not ours at all
    Damaged,   // a code's letters, but its checksum or contents do not hold
};

struct ParsedResult {
    std::optional<PupilResult> result;
    CodeRefusal refusal = CodeRefusal::NotACode;  // when there is no result
};

// Reads a text code as typed, read by a camera or taken from a link: case,
// spaces and hyphens do not matter, and O, I and L read as 0, 1 and 1. Every
// length and range is checked; the result is exactly what resultCode made,
// so resultCode(*result) is the code without its spaces.
ParsedResult parseResultCode(std::string_view text);

// The `#` part of a link that carries a result: "#result/CODE".
inline constexpr std::string_view kResultLinkPrefix = "#result/";
std::string resultLink(const PupilResult& result);
// The code of a link's `#` part (as location.hash gives it); none when it is
// not a result link.
std::optional<std::string_view> codeOfResultLink(std::string_view hash);

}  // namespace horomi
