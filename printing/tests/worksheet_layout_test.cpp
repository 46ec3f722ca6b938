#include "printing/worksheet_layout.h"

#include <gtest/gtest.h>

namespace horomi {
namespace {

TEST(WorksheetLayout, WorkedPagesToThePixel) {
    struct Case {
        const char* name;
        std::int32_t width, height, rows, columns;
        WorksheetLayout want;
        Rect label, opening, closing;
    };
    const Case cases[] = {
        {"A4 portrait 600 dpi, 10 x 2",
         4960, 7016, 10, 2,
         {7016, 4960, 413, 10, 2, 577, 2067, 2480, 206, 177, 248},
         {1239, 413, 1770, 590}, {1858, 413, 1947, 661}, {4341, 413, 4429, 661}},
        {"A4 landscape 600 dpi, 10 x 3, advance clamped to half a row",
         7016, 4960, 10, 3,
         {4960, 7016, 584, 10, 3, 320, 1949, 2338, 160, 167, 233},
         {1752, 584, 2253, 751}, {2336, 584, 2420, 817}, {6272, 584, 6355, 817}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorksheetLayout layout = computeWorksheetLayout(c.width, c.height, c.rows, c.columns);
        EXPECT_EQ(layout, c.want);
        EXPECT_EQ(nameLabelRect(layout), c.label);
        EXPECT_EQ(openingParenthesisRect(layout), c.opening);
        EXPECT_EQ(closingParenthesisRect(layout), c.closing);
    }
}

TEST(WorksheetLayout, RowTopsAndProblemStarts) {
    const WorksheetLayout layout = computeWorksheetLayout(4960, 7016, 10, 2);
    const std::int32_t tops[] = {990, 1567, 2144, 2721, 3298, 3875, 4452, 5029, 5606, 6183};
    for (std::int32_t r = 1; r <= 10; ++r) EXPECT_EQ(rowTop(layout, r), tops[r - 1]) << r;
    EXPECT_EQ(problemLeft(layout, 1), 590);
    EXPECT_EQ(problemLeft(layout, 2), 2657);
    EXPECT_EQ(glyphRect(layout, 590, 990), (Rect{590, 990, 767, 1238}));
}

}  // namespace
}  // namespace horomi
