#pragma once

#include <cstddef>

namespace horomi {

// Whether a word table has one row per word, in the order of its enum: row
// i is the word whose value is i.
template <typename Rows>
constexpr bool rowsInWordOrder(const Rows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].word) != i) {
            return false;
        }
    }
    return true;
}

}  // namespace horomi
