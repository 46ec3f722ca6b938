#pragma once

#include <cstdint>

#include "printing/printer.h"

namespace horomi {

// The page geometry of a sheet in device pixels of the printable area. All
// quantities are 32-bit and every division truncates toward zero.
struct WorksheetLayout {
    std::int32_t pageHeight = 0;
    std::int32_t pageWidth = 0;
    std::int32_t margin = 0;       // W / 12
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t rowPitch = 0;     // (H - 3M) / R
    std::int32_t columnPitch = 0;  // (W - 2M) / C
    std::int32_t columnShare = 0;  // W / C, margins included
    std::int32_t advance = 0;      // PW / 12, at most half a row pitch
    std::int32_t glyphWidth = 0;   // PW / 14
    std::int32_t glyphHeight = 0;  // PW / 10

    friend bool operator==(const WorksheetLayout&, const WorksheetLayout&) = default;
};

// REQUIRES: rows >= 1 and columns >= 1.
WorksheetLayout computeWorksheetLayout(std::int32_t pageWidth, std::int32_t pageHeight,
                                       std::int32_t rows, std::int32_t columns);

// The header: the label, three glyph widths wide and one glyph width tall,
// then the parentheses around the space for the pupil's name.
Rect nameLabelRect(const WorksheetLayout& layout);
Rect openingParenthesisRect(const WorksheetLayout& layout);
Rect closingParenthesisRect(const WorksheetLayout& layout);

// The top of problem row r (1-based) and the left edge where the problem of
// column c (1-based) starts: one glyph width in, room for a tens digit.
std::int32_t rowTop(const WorksheetLayout& layout, std::int32_t row);
std::int32_t problemLeft(const WorksheetLayout& layout, std::int32_t column);

// A digit or sign drawn at x in a row with top y.
Rect glyphRect(const WorksheetLayout& layout, std::int32_t x, std::int32_t y);

}  // namespace horomi
