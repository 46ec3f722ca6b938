// Ink no child means as an answer, and weights files that are not the
// network's: each gives a plain answer or error, never a crash or a read
// out of bounds (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "handwriting/recognizer.h"

namespace horomi::handwriting {
namespace {

// NaN compares false with everything, itself included, so it can slip past a range check written
// as a rejection.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Finite, so a check for finite points lets it through, yet the distance from -kHuge to kHuge
// overflows to infinity.
constexpr float kHuge = std::numeric_limits<float>::max();

// One stroke through the points, in an area of 96 x 72.
Ink stroke(std::vector<float> xy, float width = 96, float height = 72) {
    Ink ink{width, height, std::move(xy), {}};
    // Counted from ink.xy, since `xy` has been moved from by now. Sizes are in points, two floats
    // each: {48, 12, 48, 60} is one stroke of 2.
    ink.strokeSizes.push_back(static_cast<std::uint32_t>(ink.xy.size() / 2));
    return ink;
}

// A plain "1": one stroke down the middle.
Ink one(float width = 96, float height = 72) { return stroke({48, 12, 48, 60}, width, height); }

// Two-point strokes strewn over the 96 x 72 area without a random generator, so that each run sees
// the same ink. The steps differ, so the ends wander apart: stroke 20 runs from about (50, 30) to
// (74, 54), while stroke 0 is a dot at the origin.
Ink manyStrokes(std::size_t count) {
    Ink ink{96, 72, {}, {}};
    for (std::size_t i = 0; i < count; ++i) {
        const auto t = static_cast<float>(i);
        ink.xy.insert(ink.xy.end(), {std::fmod(t * 7.3f, 96.0f), std::fmod(t * 5.1f, 72.0f),
                                     std::fmod(t * 3.7f, 96.0f), std::fmod(t * 9.9f, 72.0f)});
        ink.strokeSizes.push_back(2);
    }
    return ink;
}

struct EdgeCase {
    std::string name;
    Ink ink;
    std::optional<Reading> expected;  // none: any reading will do
};

// GoogleTest finds this by its name and prints the case's name in a failure, instead of the bytes
// of the struct.
void PrintTo(const EdgeCase& edge, std::ostream* out) { *out << edge.name; }

class EdgeCases : public ::testing::TestWithParam<EdgeCase> {};

// Checks the reading where the case names one, and for every case the rule that callers rely on: a
// Number lies between 0 and 99, and any other reading carries -1.
TEST_P(EdgeCases, GiveAPlainAnswer) {
    const Answer answer = Recognizer().read(GetParam().ink);
    if (GetParam().expected) {
        EXPECT_EQ(answer.reading, *GetParam().expected);
    }
    if (answer.reading == Reading::Number) {
        EXPECT_GE(answer.number, 0);
        EXPECT_LE(answer.number, 99);
    } else {
        EXPECT_EQ(answer.number, -1);
    }
}

// Sizes count points and xy holds two floats for each, so StrokeSizesPastThePoints claims 511
// points where there are 2, and TooManyPoints is 5000 points on one spot. The names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ink, EdgeCases,
    ::testing::Values(
        EdgeCase{"NoStrokes", Ink{96, 72, {}, {}}, Reading::Empty},
        EdgeCase{"StrokesWithoutPoints", Ink{96, 72, {}, {0, 0, 0}}, Reading::Empty},
        EdgeCase{"PointsWithoutStrokes", Ink{96, 72, {10, 10, 50, 50}, {}}, Reading::Empty},
        EdgeCase{"OnlyNaNPoints", stroke({kNaN, kNaN, kNaN, 3}), Reading::Empty},
        EdgeCase{"OnlyInfinitePoints", stroke({kInf, 5, -kInf, kInf}), Reading::Empty},
        EdgeCase{"SingleDot", stroke({40, 30}), Reading::Unreadable},
        EdgeCase{"ShortSpeck", stroke({40, 30, 42, 31}), Reading::Unreadable},
        EdgeCase{"StrokeSizesPastThePoints", Ink{96, 72, {48, 12, 48, 60}, {2, 500, 9}},
                 Reading::Number},
        EdgeCase{"OneWithNaNPointsAmongIt", stroke({48, 12, kNaN, 30, 48, 36, kInf, kNaN, 48, 60}),
                 Reading::Number},
        EdgeCase{"OneInZeroSizeArea", one(0, 0), Reading::Number},
        EdgeCase{"OneInNaNSizeArea", one(kNaN, 72), Reading::Number},
        EdgeCase{"DotInZeroSizeArea", stroke({3, 3}, 0, 0), Reading::Unreadable},
        EdgeCase{"HugeCoordinates", stroke({-kHuge, -kHuge, kHuge, kHuge, -kHuge, kHuge}),
                 std::nullopt},
        EdgeCase{"HugeOne", stroke({1e30f, -1e30f, 1e30f, 1e30f}, 4e30f, 4e30f), Reading::Number},
        EdgeCase{"OneInAHugeArea", one(kHuge, kHuge), Reading::Unreadable},
        EdgeCase{"TinyOne", stroke({1e-30f, 1e-30f, 1e-30f, 2e-30f}, 2e-30f, 2e-30f),
                 Reading::Number},
        EdgeCase{"HundredsOfStrokes", manyStrokes(300), Reading::Unreadable},
        EdgeCase{"SixtyStrokes", manyStrokes(60), Reading::Unreadable},
        EdgeCase{"TooManyPoints", stroke(std::vector<float>(2 * 5000, 20)), Reading::Unreadable},
        EdgeCase{"ManyPointsOnOneSpot", stroke(std::vector<float>(2 * 3000, 20)),
                 Reading::Unreadable}),
    [](const auto& param) { return param.param.name; });

// Strokes through the points, in an area of 144 x 72.
Ink strokes(const std::vector<std::vector<float>>& lines) {
    Ink ink{144, 72, {}, {}};
    for (const std::vector<float>& line : lines) {
        // All strokes share one list of points; only strokeSizes tells where one ends and the next
        // begins, so both must grow in the same order.
        ink.xy.insert(ink.xy.end(), line.begin(), line.end());
        ink.strokeSizes.push_back(static_cast<std::uint32_t>(line.size() / 2));
    }
    return ink;
}

// `shapes` counts the separate pieces before any are joined, so it can exceed the digits in
// `number`: a 5 in two parts and a 1 make 3 shapes and read 51.
struct PartsCase {
    std::string name;
    Ink ink;
    std::size_t shapes;  // what splitDigits finds
    int number;          // -1: unreadable
};

TEST(EdgeCases, ADigitWrittenInPartsIsReadWhole) {
    // A 5 whose top stroke stands apart, to the right of its body.
    const std::vector<float> body = {30, 12, 28, 36, 40, 32, 50, 38, 52, 50, 44, 60, 28, 58};
    // The gap from the body, which ends at x = 52, is 10. The 1 at 112 stands 26 beyond the flag's
    // end at 86, while the one at 96 stands only 10 beyond it, so there the gaps alone can't tell
    // which shapes belong together.
    const std::vector<float> flag = {62, 12, 86, 10};
    const std::vector<float> one = {112, 12, 112, 60};
    const PartsCase cases[] = {
        {"a 5 in two parts", strokes({body, flag}), 2, 5},
        {"a 5 in two parts, then a 1", strokes({body, flag, one}), 3, 51},
        // Evenly apart, the flag alone is no digit and joins the body.
        {"a 5 in two parts, then a 1 as far", strokes({body, flag, {96, 12, 96, 60}}), 3, 51},
        {"a 1, then a 5 in two parts as far", strokes({{18, 12, 18, 60}, body, flag}), 3, 15},
        {"three shapes evenly apart",
         strokes({{20, 12, 20, 60}, {60, 12, 60, 60}, {100, 12, 100, 60}}), 3, -1},
    };
    for (const PartsCase& c : cases) {
        const std::optional<Raster> raster = rasterise(c.ink);
        // Stops the test before the empty optional is dereferenced below; the cases after it are
        // then not run.
        ASSERT_TRUE(raster) << c.name;
        // Checked before the reading, so that a change in how ink is split shows as such and not
        // as a misread digit. It also proves that the case really needs its parts joined.
        ASSERT_EQ(splitDigits(*raster).size(), c.shapes) << c.name;
        const Answer answer = Recognizer().read(c.ink);
        EXPECT_EQ(answer.reading, c.number < 0 ? Reading::Unreadable : Reading::Number) << c.name;
        // For an unreadable case this expects the -1 that the answer itself carries.
        EXPECT_EQ(answer.number, c.number) << c.name;
    }
}

// A raster that can't hold a digit counts as blank and raises no error: one without ink, one with
// 10 values where 28 x 28 needs 784, one with a negative side, and one with no pixels at all.
TEST(EdgeCases, ABlankOrMalformedRasterIsEmpty) {
    const Recognizer recognizer;
    EXPECT_EQ(recognizer.readRaster(Raster{28, 28, std::vector<float>(28 * 28, 0.0f)}).reading,
              Reading::Empty);
    EXPECT_EQ(recognizer.readRaster(Raster{28, 28, std::vector<float>(10, 1.0f)}).reading,
              Reading::Empty);
    EXPECT_EQ(recognizer.readRaster(Raster{-3, 28, {}}).reading, Reading::Empty);
    EXPECT_EQ(recognizer.readRaster(Raster{0, 0, {}}).reading, Reading::Empty);
}

// The same odd value in every pixel. 1e30 is finite but far above full coverage, so sums and
// squares of it can overflow. Whether the answer is Empty or Unreadable is left open; it must only
// not be a number.
TEST(EdgeCases, ARasterOfNaNOrInfiniteCoverageGivesAnAnswer) {
    const Recognizer recognizer;
    for (const float value : {kNaN, kInf, -kInf, 1e30f}) {
        const Answer answer =
            recognizer.readRaster(Raster{28, 28, std::vector<float>(28 * 28, value)});
        EXPECT_NE(answer.reading, Reading::Number) << value;
    }
}

// Each network's weights file, and where its fields lie.
struct WeightsFile {
    const char* name;
    std::span<const std::byte> bytes;
    // Byte 8 in both files, after four bytes of magic and four of layer count.
    std::size_t firstShape;  // the first layer's first field
    // An ink layer has four shape fields of four bytes, which puts its scales at 8 + 16 = 24; a
    // path layer has two, which puts them at 8 + 8 = 16.
    std::size_t firstScale;  // the first layer's first scale
    bool paths;              // the path network's, not the ink's
};

TEST(ModelFile, OtherBytesAreRefused) {
    const WeightsFile files[] = {
        {"ink network", embeddedModel(), 8, 24, false},
        {"path network", embeddedPathModel(), 8, 16, true},
    };
    for (const WeightsFile& file : files) {
        // The embedded bytes are read-only, so each case breaks its own copy. Every copy differs
        // from the good file in one respect, so that a refusal points to one check.
        const std::vector<std::byte> whole(file.bytes.begin(), file.bytes.end());
        std::vector<std::vector<std::byte>> broken;
        broken.emplace_back();                                  // nothing
        broken.emplace_back(whole.begin(), whole.begin() + 3);  // cut in the magic
        broken.emplace_back(whole.begin(), whole.end() - 1);    // cut in the last weight
        broken.push_back(whole);
        broken.back().push_back(std::byte{0});  // one byte too many
        broken.push_back(whole);
        broken.back()[0] = std::byte{'X'};  // another magic
        broken.push_back(whole);
        broken.back()[4] = std::byte{7};  // another layer count
        broken.push_back(whole);
        broken.back()[file.firstShape] = std::byte{17};  // another first layer
        broken.push_back(whole);
        // 0x7fc00000, a quiet NaN, lowest byte first as the file stores it. Every weight is a
        // scale times an int8, so one such scale would turn a whole output into NaN.
        const std::byte nan[4] = {std::byte{0}, std::byte{0}, std::byte{0xc0}, std::byte{0x7f}};
        // Overwrites in place, so the length stays right and only the value is wrong.
        std::copy(nan, nan + 4,
                  broken.back().begin() + static_cast<std::ptrdiff_t>(file.firstScale));
        for (std::size_t i = 0; i < broken.size(); ++i) {
            const auto make = [&] {
                // A broken path file goes in beside the good ink network, so that only the path
                // file can be the cause of the error.
                return file.paths ? Recognizer{embeddedModel(), broken[i]} : Recognizer{broken[i]};
            };
            // `i` follows the order of the pushes above: 0 is the empty file, 3 the byte too many,
            // 7 the NaN scale.
            EXPECT_THROW(make(), ModelError) << file.name << ", case " << i;
        }
    }
    // The same bytes unbroken must load, or the refusals above would prove nothing. The extra
    // parentheses keep the macro from splitting its argument at the comma between the braces.
    EXPECT_NO_THROW((Recognizer{embeddedModel(), embeddedPathModel()}));
}

// A weights file of layers {out, in, kernel}, every weight zero.
std::vector<std::byte> modelOf(const std::vector<std::array<std::uint32_t, 3>>& layers) {
    std::vector<std::byte> bytes;
    const auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::byte>((v >> shift) & 0xffu));
        }
    };
    for (const char c : {'H', 'R', 'D', '1'}) {
        bytes.push_back(static_cast<std::byte>(c));
    }
    u32(static_cast<std::uint32_t>(layers.size()));
    for (const auto& [out, in, kernel] : layers) {
        for (const std::uint32_t v : {out, in, kernel, kernel}) {
            u32(v);
        }
        for (std::uint32_t i = 0; i < out; ++i) {
            u32(0x3f800000u);  // scale 1.0
        }
        for (std::uint32_t i = 0; i < out; ++i) {
            u32(0);  // bias 0.0
        }
        // Widening `out` first makes the product std::size_t, not 32 bits. A layer {16, 1, 5} adds
        // 400 bytes here, after 16 of shape and 128 of scales and biases.
        bytes.resize(bytes.size() + std::size_t{out} * in * kernel * kernel, std::byte{0});
    }
    return bytes;
}

// A path network's weights file of the trainer's widths, every weight zero:
// every digit equally likely, so it leaves the ink network's reading as it is.
std::vector<std::byte> zeroPathModel() {
    std::vector<std::byte> bytes;
    const auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::byte>((v >> shift) & 0xffu));
        }
    };
    for (const char c : {'H', 'R', 'P', '1'}) {
        bytes.push_back(static_cast<std::byte>(c));
    }
    u32(2);
    // Each layer's `in` is the count of values that reach it: all the path's points times the
    // values of each, then the 96 outputs of the first layer. Unlike an ink layer, a path layer
    // has no kernel fields.
    for (const auto& [out, in] : {std::array<std::uint32_t, 2>{96, kPathPoints * kPathValues},
                                  std::array<std::uint32_t, 2>{kPathClasses, 96}}) {
        u32(out);
        u32(in);
        // One loop for both runs: with 96 outputs, i from 0 to 95 writes scales and from 96 to 191
        // biases.
        for (std::uint32_t i = 0; i < 2 * out; ++i) {
            u32(i < out ? 0x3f800000u : 0);  // scales 1.0, biases 0.0
        }
        bytes.resize(bytes.size() + std::size_t{out} * in, std::byte{0});
    }
    return bytes;
}

struct ShapeCase {
    const char* name;
    std::vector<std::array<std::uint32_t, 3>> layers;
    bool accepted;
};

// Widths may differ from the trainer's as long as the layers fit one another, the kernels and the
// eleven classes stay, and no width is zero or too large; 257 is refused.
TEST(ModelFile, WidthsAreTheFilesWithinBounds) {
    const ShapeCase cases[] = {
        {"the trainer's widths",
         {{16, 1, 5}, {32, 16, 3}, {32, 32, 3}, {64, 32, 3}, {64, 576, 1}, {11, 64, 1}},
         true},
        {"wider",
         {{24, 1, 5}, {32, 24, 3}, {48, 32, 3}, {64, 48, 3}, {96, 576, 1}, {11, 96, 1}},
         true},
        {"one channel each",
         {{1, 1, 5}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 9, 1}, {11, 1, 1}},
         true},
        {"a layer reads fewer channels than the one before gives",
         {{16, 1, 5}, {32, 15, 3}, {32, 32, 3}, {64, 32, 3}, {64, 576, 1}, {11, 64, 1}},
         false},
        {"the first connected layer reads one pixel a channel",
         {{16, 1, 5}, {32, 16, 3}, {32, 32, 3}, {64, 32, 3}, {64, 64, 1}, {11, 64, 1}},
         false},
        {"another kernel",
         {{16, 1, 3}, {32, 16, 3}, {32, 32, 3}, {64, 32, 3}, {64, 576, 1}, {11, 64, 1}},
         false},
        {"twelve classes",
         {{16, 1, 5}, {32, 16, 3}, {32, 32, 3}, {64, 32, 3}, {64, 576, 1}, {12, 64, 1}},
         false},
        {"a layer of no width",
         {{16, 1, 5}, {0, 16, 3}, {32, 0, 3}, {64, 32, 3}, {64, 576, 1}, {11, 64, 1}},
         false},
        {"a layer wider than any network",
         {{16, 1, 5}, {32, 16, 3}, {32, 32, 3}, {64, 32, 3}, {257, 576, 1}, {11, 257, 1}},
         false},
    };
    for (const ShapeCase& c : cases) {
        // The length agrees with the header in every case, even those with a width of zero, so a
        // refusal here comes from the shapes and not from missing bytes.
        const std::vector<std::byte> model = modelOf(c.layers);
        if (c.accepted) {
            // All weights zero: every class equally likely, so no digit.
            EXPECT_EQ((Recognizer{model, zeroPathModel()}.read(one()).reading), Reading::Unreadable)
                << c.name;
        } else {
            EXPECT_THROW(Recognizer{model}, ModelError) << c.name;
        }
    }
    // A header claiming billions of weights is refused before they are read.
    std::vector<std::byte> huge = modelOf({{16, 1, 5}});
    // Six layers claimed while the bytes hold one, so that the count passes and the first layer's
    // shape is what gets looked at.
    huge[4] = std::byte{6};
    // `out` becomes 4294967295, which with one input and a 5 x 5 kernel claims about 107 billion
    // weights. Setting memory aside for them before checking would fail with another error than
    // ModelError.
    huge[8] = huge[9] = huge[10] = huge[11] = std::byte{0xff};
    EXPECT_THROW(Recognizer{huge}, ModelError);
}

}  // namespace
}  // namespace horomi::handwriting
