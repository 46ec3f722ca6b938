#pragma once

#include <cstdint>

#include "printing/printer.h"

namespace horomi {

// The page geometry of a sheet in device pixels of the printable area. All
// quantities are 32-bit and every division truncates toward zero.
struct WorksheetLayout {
    std::int32_t pageHeight = 0;
    std::int32_t pageWidth = 0;
    std::int32_t margin = 0;  // W / 12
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

// Where an answer sheet writes the result of the problem that starts at x.
//
// The rule: the result's glyphs stand left to right, the first one gap G
// right of the problem's "=", each next one a glyph width and a gap further,
// where G = PW / 12 - GW (at least 1 pixel) is the room the unclamped
// advance leaves between two glyphs. The clamped advance is not used: it may
// be narrower than a glyph, and the result would then overlap its "=". The
// result must end one gap G before the column's right edge M + c * CW,
// which is where the next column's first glyph, a tens digit, may start.
// On every sheet of a real page that room holds three glyphs (a minus and
// two digits: it is about 23/84 of PW, three glyphs with their gaps take
// 22/84); a longer result has its glyphs narrowed evenly to fit.
std::int32_t answerGap(const WorksheetLayout& layout);
std::int32_t answerLeft(const WorksheetLayout& layout, std::int32_t x);
// Where the room of the result ends (exclusive): one gap before the
// column's right edge.
std::int32_t answerEnd(const WorksheetLayout& layout, std::int32_t x);
// Glyph i (0-based) of a result of count glyphs in the row with top y.
// REQUIRES: 0 <= i < count.
Rect answerGlyphRect(const WorksheetLayout& layout, std::int32_t x, std::int32_t y, std::int32_t i,
                     std::int32_t count);

}  // namespace horomi
