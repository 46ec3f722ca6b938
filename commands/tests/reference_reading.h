#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace horomi {

// An independent reading of the sheet-count text: trim the blanks and a plus
// sign by hand and leave the number to the standard library.
inline std::int32_t referenceRead(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return 0;
    std::string_view rest = text.substr(start);
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '-') return 0;
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc{} || end != rest.data() + rest.size()) return 0;
    return value;
}

}  // namespace horomi
