/*
 * Turns the text of the integer boxes into numbers and back. Stepping goes through the same reader
 * and writer, so unreadable text steps from 0.
 */
#include "commands/worksheet_settings.h"

#include <limits>

namespace horomi {

std::int32_t readSpinText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view digits = text.substr(i);
    if (digits.empty()) {
        return 0;
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        // One above the maximum may pass, because "-2147483648" needs it before the sign is
        // applied. Stopping here also keeps long digit strings from overflowing the 64-bit value.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return 0;
        }
    }
    if (negative) {
        value = -value;
    }
    // Catches 2147483648 without a minus, which the loop lets through.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

std::string writeSpinText(std::int32_t value) { return std::to_string(value); }

std::string stepSpinText(std::string_view text, std::int32_t delta) {
    // The sum is taken in 64 bits, so 2147483647 + 1 is still correct when it is clamped.
    const std::int64_t stepped = std::int64_t{readSpinText(text)} + delta;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return writeSpinText(static_cast<std::int32_t>(stepped < low    ? low
                                                   : stepped > high ? high
                                                                    : stepped));
}

}  // namespace horomi
