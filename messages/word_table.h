#pragma once

#include <cstddef>
#include <string_view>

namespace horomi {

// A row of a word table: its word, the name the page knows it by
// ("markSheet"), and its text.
template <typename Word>
struct WordRow {
    Word word;
    std::string_view key;
    std::string_view text;
};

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

// The text of a word of a table whose rows are in word order.
template <typename Rows, typename Word>
constexpr std::string_view wordText(const Rows& rows, Word word) {
    return rows.at(static_cast<std::size_t>(word)).text;
}

}  // namespace horomi
