#pragma once

// What the PDF writers share in writing PDF syntax.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace horomi {

// Appends an integer as PDF writes one: decimal digits, a minus when negative.
inline void appendInt(std::string& out, std::int64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

// Appends a real number as PDF writes one, which has no exponent: fixed
// notation rounded to six decimals (half to even, from the double's exact
// value), trailing zeros and a trailing point dropped, never "-0": the
// bytes std::to_chars gives in fixed notation with precision 6, so trimmed.
// No locale changes the point. REQUIRES: a finite value below 2^80 in
// size, as every number of a page is.
void appendReal(std::string& out, double value);

}  // namespace horomi
