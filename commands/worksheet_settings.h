#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horomi {

// The integer boxes of the window hold their value as decimal text.

// Reading rule: blanks, at most one sign, then decimal digits only, within
// the signed 32-bit range. Anything else (empty, a lone sign, a decimal point,
// letters, out of range) reads as 0. Never fails, never changes the text.
std::int32_t readSpinText(std::string_view text);

// Writing rule: the decimal form, "-" before a negative value, no clamping.
std::string writeSpinText(std::int32_t value);

// Up/Down: read by the rule above, add delta, write back. There are no
// bounds, but a step past the 32-bit range stops at its end instead of
// wrapping round to the other sign.
std::string stepSpinText(std::string_view text, std::int32_t delta);

// The settings that commands hand to printing, as plain integers: only the
// program writes them. The sheet count is not among them: it is the text of
// the sheet-count box, read by the rule above once per command.
struct WorksheetSettings {
    std::int32_t rows = 10;
    std::int32_t columns = 3;
    std::int32_t mixSizeIndex = 1;
};

}  // namespace horomi
