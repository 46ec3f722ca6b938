#pragma once

// Reading an answer sheet back against its sheet, as a teacher holds one
// over the other.

#include <cstdint>
#include <optional>
#include <vector>

#include "printing/testing/recording_printer.h"
#include "problems/problem_list.h"

namespace horomi {

// What an answer sheet adds to one problem: the glyphs drawn after its "=".
struct AnswerReading {
    RecordingPrinter::Drawing equals;
    std::vector<RecordingPrinter::Drawing> glyphs;
};

// The answers of a key, problem by problem in drawing order; none when the
// key differs from its sheet by anything but こたえ for なまえ (same place)
// and glyphs drawn right after each "=".
inline std::optional<std::vector<AnswerReading>> readAnswers(const RecordingPrinter::Job& sheet,
                                                             const RecordingPrinter::Job& key) {
    using Drawing = RecordingPrinter::Drawing;
    const std::vector<Drawing>& s = sheet.drawings;
    const std::vector<Drawing>& k = key.drawings;
    if (s.empty() || k.empty() || s[0].picture != PictureId::Image17 ||
        k[0] != Drawing{s[0].rect, PictureId::AnswerLabel}) {
        return std::nullopt;
    }
    std::vector<AnswerReading> answers;
    std::size_t j = 1;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (j >= k.size() || k[j] != s[i]) {
            return std::nullopt;
        }
        ++j;
        if (s[i].picture != PictureId::Image13) {
            continue;
        }
        AnswerReading answer{s[i], {}};
        const bool last = i + 1 == s.size();
        while (j < k.size() && (last || k[j] != s[i + 1])) {
            answer.glyphs.push_back(k[j++]);
        }
        answers.push_back(answer);
    }
    if (j != k.size()) {
        return std::nullopt;
    }
    return answers;
}

// The number that glyphs spell: an optional minus, then digits; none for
// anything else.
inline std::optional<std::int32_t> readNumber(const std::vector<RecordingPrinter::Drawing>& glyphs) {
    std::int32_t value = 0;
    bool negative = false;
    bool digits = false;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const auto id = static_cast<std::int32_t>(glyphs[i].picture);
        if (i == 0 && glyphs[i].picture == PictureId::Image12) {
            negative = true;
        } else if (id >= 1 && id <= 10) {
            value = value * 10 + (id == 10 ? 0 : id);
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace horomi
