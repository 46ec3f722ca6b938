// The preparation shared by strokes and bitmaps: drawing, finding the
// digits, fitting each as MNIST's are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handwriting/preparation.h"

namespace horomi::handwriting {
namespace {

// A raster with solid blocks [left, right) x [top, bottom).
Raster blocks(int width, int height, const std::vector<Segment>& inked) {
    // Pixels lie row by row, so (x, y) is at y * width + x. Blocks must lie inside the raster, as
    // the writes below are unchecked.
    Raster raster{width, height, std::vector<float>(static_cast<std::size_t>(width * height), 0)};
    for (const Segment& s : inked) {
        for (int y = s.top; y < s.bottom; ++y) {
            for (int x = s.left; x < s.right; ++x) {
                raster.pixels[static_cast<std::size_t>(y * width + x)] = 1;
            }
        }
    }
    return raster;
}

// Segments are given as left, right, top, bottom, with right and bottom exclusive: {10, 20, 5, 35}
// is 10 columns by 30 rows. `expected` must be in order from left to right, as it is compared by
// index.
struct SplitCase {
    std::string name;
    std::vector<Segment> inked;
    std::vector<Segment> expected;
};

class SplitDigits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDigits, FindsTheDigitsLeftToRight) {
    const std::vector<Segment> found = splitDigits(blocks(100, 40, GetParam().inked));
    // Stops the test on a wrong count, since the loop indexes `expected` by what was found.
    ASSERT_EQ(found.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Segment& want = GetParam().expected[i];
        EXPECT_EQ(found[i].left, want.left) << i;
        EXPECT_EQ(found[i].right, want.right) << i;
        EXPECT_EQ(found[i].top, want.top) << i;
        EXPECT_EQ(found[i].bottom, want.bottom) << i;
    }
}

// One blank column, 20 in "OneColumnApart", is enough to part two shapes, while shared columns
// join them even when their rows are apart. The fragment at 24 to 27 is 4 columns from the left
// digit and 13 from the right one, so it widens the left box to 27. Two fragments join across 17
// blank columns, there being no digit to join.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SplitDigits,
    ::testing::Values(
        SplitCase{"Nothing", {}, {}}, SplitCase{"One", {{10, 20, 5, 35}}, {{10, 20, 5, 35}}},
        SplitCase{
            "TwoApart", {{10, 20, 5, 35}, {30, 45, 5, 35}}, {{10, 20, 5, 35}, {30, 45, 5, 35}}},
        SplitCase{"OneColumnApart",
                  {{10, 20, 5, 35}, {21, 30, 5, 35}},
                  {{10, 20, 5, 35}, {21, 30, 5, 35}}},
        SplitCase{
            "OverlappingColumnsAreOne", {{10, 20, 5, 15}, {15, 30, 20, 35}}, {{10, 30, 5, 35}}},
        SplitCase{"AFragmentJoinsItsNearerDigit",
                  {{10, 20, 5, 35}, {24, 27, 30, 33}, {40, 50, 5, 35}},
                  {{10, 27, 5, 35}, {40, 50, 5, 35}}},
        SplitCase{"OnlyFragmentsAreOne", {{10, 13, 5, 8}, {30, 33, 20, 23}}, {{10, 33, 5, 23}}},
        SplitCase{"ThreeDigitsStayThree",
                  {{5, 15, 5, 35}, {25, 35, 5, 35}, {45, 55, 5, 35}},
                  {{5, 15, 5, 35}, {25, 35, 5, 35}, {45, 55, 5, 35}}}),
    [](const auto& param) { return param.param.name; });

TEST(SplitTouching, PartsAWideShapeAtItsThinnestMiddleColumn) {
    // Two blocks joined by a thin bar at columns 30..34.
    const Raster raster = blocks(100, 40, {{10, 30, 5, 35}, {30, 35, 18, 20}, {35, 55, 5, 35}});
    // The shape is 45 wide and 30 high. The bar's columns hold 2 inked pixels against 30 in the
    // blocks, and being equally thin, any of them may be the cut.
    const std::optional<std::array<Segment, 2>> halves = splitTouching(raster, {10, 55, 5, 35});
    ASSERT_TRUE(halves);
    EXPECT_EQ((*halves)[0].left, 10);
    EXPECT_GE((*halves)[0].right, 30);
    EXPECT_LE((*halves)[0].right, 34);
    // The cut column goes to neither half: a cut at 32 gives [10, 32) and [33, 55).
    EXPECT_EQ((*halves)[1].left, (*halves)[0].right + 1);
    EXPECT_EQ((*halves)[1].right, 55);
    // A shape higher than wide is one digit.
    EXPECT_FALSE(splitTouching(raster, {10, 30, 5, 35}));
}

TEST(NormaliseDigit, FitsTheInkInto20PixelsAroundItsCentreOfMass) {
    // A tall bar off to one side of a large raster.
    const Raster raster = blocks(200, 100, {{150, 160, 10, 90}});
    const DigitImage image = normaliseDigit(raster, {150, 160, 10, 90});
    double mass = 0;
    double mx = 0;
    double my = 0;
    // Both start at the opposite edge, so the first inked row sets them. bottom is exclusive,
    // which makes bottom - top the height in rows.
    int top = kDigitSide;
    int bottom = 0;
    for (int y = 0; y < kDigitSide; ++y) {
        for (int x = 0; x < kDigitSide; ++x) {
            const float v = image[static_cast<std::size_t>(y * kDigitSide + x)];
            mass += v;
            mx += v * static_cast<double>(x);
            my += v * static_cast<double>(y);
            if (v > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    ASSERT_GT(mass, 0);
    EXPECT_EQ(bottom - top, 20);
    // The mean column weighted by coverage. Half a pixel is allowed either way.
    EXPECT_NEAR(mx / mass, 14.0, 0.5);
    EXPECT_NEAR(my / mass, 14.0, 0.5);
}

TEST(Rasterise, DrawsAPenOfTheInksSizeWhateverItsScale) {
    // The same "L" small and large gives the same raster.
    for (const float scale : {0.5f, 1.0f, 40.0f}) {
        // The area stays 96 x 72 while the ink grows, so at scale 40 the points reach 2000, far
        // outside it. The raster must therefore follow the ink's own extent and not the area.
        Ink ink{
            96, 72, {10 * scale, 10 * scale, 10 * scale, 50 * scale, 30 * scale, 50 * scale}, {3}};
        const std::optional<Raster> raster = rasterise(ink);
        ASSERT_TRUE(raster) << scale;
        EXPECT_GE(raster->height, kRasterInkHeight);
        EXPECT_LE(raster->height, kRasterInkHeight + 20) << scale;
        // The down stroke's middle row is inked about a tenth of the height wide.
        int inked = 0;
        // The foot of the "L" lies at the bottom, so this row crosses the down stroke alone and
        // the count is the pen's width.
        for (int x = 0; x < raster->width; ++x) {
            inked += raster->at(x, raster->height / 2) >= 0.5f;
        }
        EXPECT_GE(inked, 5) << scale;
        EXPECT_LE(inked, 9) << scale;
    }
}

TEST(NormaliseDigit, ADigitBesideATallerOneHasThePenOfADigitAlone) {
    // A small "L" beside a "1" twice its height.
    const std::vector<float> ell = {70, 36, 70, 60, 86, 60};
    const Ink alone{144, 72, ell, {3}};
    // The sizes already count the "L", whose three points are appended next. The "1" comes first
    // in both vectors.
    Ink pair{144, 72, {30, 12, 30, 60}, {2, 3}};
    pair.xy.insert(pair.xy.end(), ell.begin(), ell.end());
    const std::optional<Raster> single = rasterise(alone);
    const std::optional<Raster> both = rasterise(pair);
    ASSERT_TRUE(single && both);
    const std::vector<Segment> shapes = splitDigits(*both);
    ASSERT_EQ(shapes.size(), 2u);
    // Total coverage stands in for pen thickness: the same shape at the same size holds more ink
    // when its pen is thicker.
    const auto inkOf = [](const DigitImage& image) {
        double sum = 0;
        for (const float v : image) {
            sum += v;
        }
        return sum;
    };
    const double expected = inkOf(normaliseDigit(*single, splitDigits(*single).at(0)));
    // The "L" is 24 high and the "1" 48, so in the shared raster the pen is about twice as thick
    // for the "L" as when it stands alone. Passing the ink as well must make up for that to within
    // a tenth. shapes[1] is the "L", as shapes run from left to right.
    EXPECT_NEAR(inkOf(normaliseDigit(pair, *both, shapes[1])), expected, 0.1 * expected);
    // The tall one is drawn as it was.
    EXPECT_EQ(normaliseDigit(pair, *both, shapes[0]), normaliseDigit(*both, shapes[0]));
}

}  // namespace
}  // namespace horomi::handwriting
