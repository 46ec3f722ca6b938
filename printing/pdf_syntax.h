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

}  // namespace horomi
