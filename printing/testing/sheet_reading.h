#pragma once

// Reading sheets back from their drawings: a sheet as a pupil reads it,
// and an answer sheet against its sheet, as a teacher holds one over the
// other.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "printing/testing/recording_printer.h"
#include "problems/problem_list.h"

namespace horomi {

// The digit or symbol code a picture shows (0-9, CodePlus, CodeMinus,
// CodeEquals); none for the labels and the parentheses.
constexpr std::optional<std::int32_t> codeShownBy(PictureId id) {
    constexpr std::pair<PictureId, std::int32_t> kCodes[] = {
        {PictureId::Digit0, 0},          {PictureId::Digit1, 1},      {PictureId::Digit2, 2},
        {PictureId::Digit3, 3},          {PictureId::Digit4, 4},      {PictureId::Digit5, 5},
        {PictureId::Digit6, 6},          {PictureId::Digit7, 7},      {PictureId::Digit8, 8},
        {PictureId::Digit9, 9},          {PictureId::Plus, CodePlus}, {PictureId::Minus, CodeMinus},
        {PictureId::Equals, CodeEquals},
    };
    for (const auto& [picture, code] : kCodes) {
        if (picture == id) {
            return code;
        }
    }
    return std::nullopt;
}

// A sheet read back from its drawings, as a pupil reads it: the problems
// row by row, left to right, and where its rows and its "=" stand.
struct ReadSheet {
    std::vector<ProblemRecord> problems;
    std::set<std::int32_t> rowTops;
    std::set<std::int32_t> equalsLefts;
};

// Reads the glyphs of a sheet (the label and the parentheses are passed
// over); a row's digits side by side make one number.
inline ReadSheet readSheet(const RecordingPrinter::Job& job) {
    std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> rows;  // top -> left -> code
    for (const RecordingPrinter::Drawing& d : job.drawings) {
        if (const std::optional<std::int32_t> code = codeShownBy(d.picture)) {
            rows[d.rect.top][d.rect.left] = *code;
        }
    }
    ReadSheet sheet;
    for (const auto& [top, glyphs] : rows) {
        sheet.rowTops.insert(top);
        std::vector<std::int32_t> cells;
        std::int32_t number = -1;
        for (const auto& [left, code] : glyphs) {
            if (code <= 9) {
                number = number < 0 ? code : number * 10 + code;
                continue;
            }
            if (number >= 0) {
                cells.push_back(number);
            }
            number = -1;
            cells.push_back(code);
            if (code == CodeEquals) {
                sheet.equalsLefts.insert(left);
                if (cells.size() == 6) {
                    sheet.problems.push_back(
                        {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], 0});
                }
                cells.clear();
            }
        }
    }
    return sheet;
}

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
    if (s.empty() || k.empty() || s[0].picture != PictureId::NameLabel ||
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
        if (s[i].picture != PictureId::Equals) {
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
inline std::optional<std::int32_t> readNumber(
    const std::vector<RecordingPrinter::Drawing>& glyphs) {
    std::int32_t value = 0;
    bool negative = false;
    bool digits = false;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::optional<std::int32_t> code = codeShownBy(glyphs[i].picture);
        if (i == 0 && code == CodeMinus) {
            negative = true;
        } else if (code && *code <= 9) {
            value = value * 10 + *code;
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
