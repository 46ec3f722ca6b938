/*
 * Pins the layout arithmetic to exact pixels, with the expected values written out as numbers
 * instead of recomputed by the same formulas. Each test builds a WorksheetLayout from page size
 * and grid, then passes it to the placement functions. The cases cover an unclamped advance, one
 * clamped to half a row, and a result too long for its room.
 */
#include "printing/worksheet_layout.h"

#include <gtest/gtest.h>

namespace horomi {
namespace {

TEST(WorksheetLayout, WorkedPagesToThePixel) {
    struct Case {
        const char* name;
        std::int32_t width, height, rows, columns;
        // Braced values follow the struct's declaration order, pageHeight before pageWidth, while
        // the case's own numbers give the width first.
        WorksheetLayout want;
        Rect label, opening, closing;
    };
    const Case cases[] = {
        {"A4 portrait 600 dpi, 10 x 2",
         4960,
         7016,
         10,
         2,
         {7016, 4960, 413, 10, 2, 577, 2067, 2480, 206, 177, 248},
         {1239, 413, 1770, 590},
         {1858, 413, 1947, 661},
         {4341, 413, 4429, 661}},
        {"A4 landscape 600 dpi, 10 x 3, advance clamped to half a row",
         7016,
         4960,
         10,
         3,
         {4960, 7016, 584, 10, 3, 320, 1949, 2338, 160, 167, 233},
         {1752, 584, 2253, 751},
         {2336, 584, 2420, 817},
         {6272, 584, 6355, 817}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the landscape case the row pitch is (4960 - 3 * 584) / 10 = 320, so the advance drops
        // from 2338 / 12 = 194 to 160 while the glyph stays 167 wide.
        const WorksheetLayout layout = computeWorksheetLayout(c.width, c.height, c.rows, c.columns);
        EXPECT_EQ(layout, c.want);
        EXPECT_EQ(nameLabelRect(layout), c.label);
        EXPECT_EQ(openingParenthesisRect(layout), c.opening);
        EXPECT_EQ(closingParenthesisRect(layout), c.closing);
    }
}

TEST(WorksheetLayout, RowTopsAndProblemStarts) {
    const WorksheetLayout layout = computeWorksheetLayout(4960, 7016, 10, 2);
    // Each top is 413 + r * 577; row 1 sits a full pitch below the margin because the header
    // starts at the margin itself.
    const std::int32_t tops[] = {990, 1567, 2144, 2721, 3298, 3875, 4452, 5029, 5606, 6183};
    for (std::int32_t r = 1; r <= 10; ++r) EXPECT_EQ(rowTop(layout, r), tops[r - 1]) << r;
    EXPECT_EQ(problemLeft(layout, 1), 590);
    EXPECT_EQ(problemLeft(layout, 2), 2657);
    EXPECT_EQ(glyphRect(layout, 590, 990), (Rect{590, 990, 767, 1238}));
}

TEST(WorksheetLayout, AnswersStandOneGapRightOfTheEqualsSign) {
    struct Case {
        const char* name;
        std::int32_t width, height, rows, columns;
        std::int32_t gap, left, end;  // of column 1
        std::int32_t count;           // glyphs of the result
        Rect last;                    // its last glyph in row 1
    };
    const Case cases[] = {
        // The "=" of column 1 ends at 590 + 5 * 206 + 177 = 1797; column 2's
        // tens digit may start at 2480.
        {"A4 portrait, 10 x 2, two digits",
         4960,
         7016,
         10,
         2,
         29,
         1826,
         2451,
         2,
         {2032, 990, 2209, 1238}},
        // Clamped advance 160 is narrower than the glyph: the gap is not.
        {"A4 landscape, 10 x 3, minus and two digits",
         7016,
         4960,
         10,
         3,
         27,
         1745,
         2506,
         3,
         {2133, 904, 2300, 1137}},
        // The room holds 3 glyphs of 88: 8 are narrowed to fit.
        {"A4 portrait, 20 x 4, too long a result",
         4960,
         7016,
         20,
         4,
         15,
         1119,
         1431,
         8,
         {1399, 701, 1424, 825}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorksheetLayout layout = computeWorksheetLayout(c.width, c.height, c.rows, c.columns);
        const std::int32_t x = problemLeft(layout, 1);
        EXPECT_EQ(answerGap(layout), c.gap);
        EXPECT_EQ(answerLeft(layout, x), c.left);
        EXPECT_EQ(answerEnd(layout, x), c.end);
        // The last glyph shows the narrowing: of 1431 - 1119 = 312 pixels, 7 gaps take 105, each
        // of the 8 glyphs gets 207 / 8 = 25, and the last starts at 1119 + 7 * 40 = 1399.
        EXPECT_EQ(answerGlyphRect(layout, x, rowTop(layout, 1), c.count - 1, c.count), c.last);
        EXPECT_LE(c.last.right, c.end);
    }
}

}  // namespace
}  // namespace horomi
