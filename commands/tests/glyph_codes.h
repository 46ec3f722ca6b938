#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "printing/picture.h"
#include "problems/problem_list.h"

namespace horomi {

// The cell code a drawn glyph stands for, read back by the picture's name
// alone: a digit 0-9 or a sign; -1 for a picture that is no glyph.
inline std::int32_t codeOf(PictureId id) {
    static constexpr std::array<std::pair<PictureId, std::int32_t>, 13> kCodes{{
        {PictureId::Image10, 0},
        {PictureId::Image1, 1},
        {PictureId::Image2, 2},
        {PictureId::Image3, 3},
        {PictureId::Image4, 4},
        {PictureId::Image5, 5},
        {PictureId::Image6, 6},
        {PictureId::Image7, 7},
        {PictureId::Image8, 8},
        {PictureId::Image9, 9},
        {PictureId::Image11, CodePlus},
        {PictureId::Image12, CodeMinus},
        {PictureId::Image13, CodeEquals},
    }};
    for (const auto& [picture, code] : kCodes) {
        if (picture == id) return code;
    }
    return -1;
}

}  // namespace horomi
