/*
 * Fills number placeholders in a copy of a text, first each {number}, then each {count}; a text
 * without them comes back unchanged.
 */
#include "messages/fill_numbers.h"

#include <utility>

namespace horomi {

std::string fillNumbers(std::string_view text, std::int64_t number, std::int64_t count) {
    std::string filled(text);
    for (const auto& [name, value] : {std::pair{std::string_view("{number}"), number},
                                      std::pair{std::string_view("{count}"), count}}) {
        for (std::size_t at = filled.find(name); at != std::string::npos;
             at = filled.find(name, at)) {
            const std::string digits = std::to_string(value);
            filled.replace(at, name.size(), digits);
            // Goes on behind the digits just written, so they are not searched again.
            at += digits.size();
        }
    }
    return filled;
}

}  // namespace horomi
