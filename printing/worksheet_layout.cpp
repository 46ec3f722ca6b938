/*
 * Turns a page size and a problem grid into pixel positions by integer arithmetic alone.
 * computeWorksheetLayout comes first and derives the shared measures; the other functions only
 * read them and keep no state. An x from problemLeft and a y from rowTop are what the glyph and
 * answer functions build on.
 */
#include "printing/worksheet_layout.h"

namespace horomi {

WorksheetLayout computeWorksheetLayout(std::int32_t pageWidth, std::int32_t pageHeight,
                                       std::int32_t rows, std::int32_t columns) {
    WorksheetLayout l;
    l.pageHeight = pageHeight;
    l.pageWidth = pageWidth;
    l.margin = l.pageWidth / 12;
    l.rows = rows;
    l.columns = columns;
    l.rowPitch = (l.pageHeight - 3 * l.margin) / l.rows;
    l.columnPitch = (l.pageWidth - 2 * l.margin) / l.columns;
    l.columnShare = l.pageWidth / l.columns;
    l.advance = l.columnShare / 12;
    l.glyphWidth = l.columnShare / 14;
    l.glyphHeight = l.columnShare / 10;
    // Only the advance is clamped, and only once rowPitch is known; glyphWidth keeps its size and
    // can then exceed the step between cells.
    if (l.rowPitch / 2 < l.advance) {
        l.advance = l.rowPitch / 2;
    }
    return l;
}

Rect nameLabelRect(const WorksheetLayout& l) {
    const std::int32_t left = 3 * l.margin;
    return {left, l.margin, left + 3 * l.glyphWidth, l.margin + l.glyphWidth};
}

Rect openingParenthesisRect(const WorksheetLayout& l) {
    const std::int32_t labelRight = 3 * l.margin + 3 * l.glyphWidth;
    // Half a glyph is skipped after the label. With a glyph width of 177 this one is 177 - 88 = 89
    // wide, the closing one 88.
    return {labelRight + l.glyphWidth / 2, l.margin, 3 * l.margin + 4 * l.glyphWidth,
            l.margin + l.glyphHeight};
}

Rect closingParenthesisRect(const WorksheetLayout& l) {
    const std::int32_t left = l.pageWidth - l.margin - l.advance;
    return {left, l.margin, left + l.glyphWidth / 2, l.margin + l.glyphHeight};
}

std::int32_t rowTop(const WorksheetLayout& l, std::int32_t row) {
    return l.margin + row * l.rowPitch;
}

std::int32_t problemLeft(const WorksheetLayout& l, std::int32_t column) {
    return l.margin + l.glyphWidth + (column - 1) * l.columnPitch;
}

Rect glyphRect(const WorksheetLayout& l, std::int32_t x, std::int32_t y) {
    return {x, y, x + l.glyphWidth, y + l.glyphHeight};
}

std::int32_t answerGap(const WorksheetLayout& l) {
    const std::int32_t gap = l.columnShare / 12 - l.glyphWidth;
    // A very narrow share can truncate both quotients to the same value, as 14 / 12 and 14 / 14
    // both give 1, so the gap is floored at 1.
    return gap > 0 ? gap : 1;
}

std::int32_t answerLeft(const WorksheetLayout& l, std::int32_t x) {
    // The "=" is the sixth cell of a problem, five advances after num1.
    const std::int32_t equalsRight = x + 5 * l.advance + l.glyphWidth;
    return equalsRight + answerGap(l);
}

std::int32_t answerEnd(const WorksheetLayout& l, std::int32_t x) {
    // Subtracting the glyph width undoes the indent added by problemLeft, so x must be a problem's
    // start: 590 - 177 + 2067 = 2480.
    const std::int32_t columnRight = x - l.glyphWidth + l.columnPitch;
    return columnRight - answerGap(l);
}

Rect answerGlyphRect(const WorksheetLayout& l, std::int32_t x, std::int32_t y, std::int32_t i,
                     std::int32_t count) {
    const std::int32_t gap = answerGap(l);
    const std::int32_t left = answerLeft(l, x);
    const std::int32_t room = answerEnd(l, x) - left;
    std::int32_t width = l.glyphWidth;
    if (count * width + (count - 1) * gap > room) {
        width = (room - (count - 1) * gap) / count;
        // When the gaps alone exceed the room the quotient can go negative; zero keeps the
        // rectangle from turning inside out.
        width = width > 0 ? width : 0;
    }
    const std::int32_t glyphLeft = left + i * (width + gap);
    return {glyphLeft, y, glyphLeft + width, y + l.glyphHeight};
}

}  // namespace horomi
