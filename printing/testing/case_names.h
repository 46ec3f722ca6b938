#pragma once

// Names of the cases of a table for GoogleTest, so that ctest lists each row
// as a case of its own and runs the rows side by side.

#include <cctype>
#include <string>
#include <string_view>

namespace horomi {

// "server accepts and never answers" -> "ServerAcceptsAndNeverAnswers": the
// letters and digits of a row's description, each word capitalised. Any
// other character but an apostrophe ends a word, as GoogleTest takes nothing
// else.
inline std::string caseNameOf(std::string_view description) {
    std::string name;
    bool wordStarts = true;
    for (const char c : description) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'') {
            continue;  // "answer's" is one word
        }
        if (byte < 0x80 && std::isalnum(byte) != 0) {
            name += wordStarts ? static_cast<char>(std::toupper(byte)) : c;
            wordStarts = false;
        } else {
            wordStarts = true;
        }
    }
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a table whose rows
// carry their description in `name`.
struct NamedByRow {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& param) const {
        return caseNameOf(param.param.name);
    }
};

}  // namespace horomi
