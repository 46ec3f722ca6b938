#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horomi {

// A text of numbers of the word tables with every {number} and {count}
// replaced by the numbers' digits.
std::string fillNumbers(std::string_view text, std::int64_t number, std::int64_t count);

}  // namespace horomi
