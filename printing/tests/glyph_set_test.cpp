#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "embedded_assets.h"
#include "error.h"
#include "glyph_set.h"

namespace horomi {
namespace {

constexpr PictureId kAllPictures[] = {
    PictureId::Image1,  PictureId::Image2,  PictureId::Image3,  PictureId::Image4,
    PictureId::Image5,  PictureId::Image6,  PictureId::Image7,  PictureId::Image8,
    PictureId::Image9,  PictureId::Image10, PictureId::Image11, PictureId::Image12,
    PictureId::Image13, PictureId::Image14, PictureId::Image15, PictureId::Image17};

struct SelectCase {
    const char* name;
    std::vector<std::int32_t> codes;   // selected one after another on a fresh set
    std::optional<PictureId> current;  // CurrentGlyph afterwards; none for nullptr
};

const SelectCase kSelectCases[] = {
    {"nothing selected yet", {}, std::nullopt},
    {"0 is the digit 0", {0}, PictureId::Image10},
    {"1 is the digit 1", {1}, PictureId::Image1},
    {"2 is the digit 2", {2}, PictureId::Image2},
    {"3 is the digit 3", {3}, PictureId::Image3},
    {"4 is the digit 4", {4}, PictureId::Image4},
    {"5 is the digit 5", {5}, PictureId::Image5},
    {"6 is the digit 6", {6}, PictureId::Image6},
    {"7 is the digit 7", {7}, PictureId::Image7},
    {"8 is the digit 8", {8}, PictureId::Image8},
    {"9 is the digit 9", {9}, PictureId::Image9},
    {"10 is the digit 0 too", {10}, PictureId::Image10},
    {"11 is plus", {11}, PictureId::Image11},
    {"12 is minus", {12}, PictureId::Image12},
    {"13 is equals", {13}, PictureId::Image13},
    {"the last valid code wins", {3, 12, 5}, PictureId::Image5},
    {"7 then 14 keeps 7", {7, 14}, PictureId::Image7},
    {"7 then -1 keeps 7", {7, -1}, PictureId::Image7},
    {"7 then the smallest and largest codes keep 7",
     {7, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
     PictureId::Image7},
    {"14 before any selection leaves none", {14}, std::nullopt},
    {"-1 before any selection leaves none", {-1}, std::nullopt},
    {"the parentheses and the label have no code", {15, 16, 17}, std::nullopt},
};

TEST(GlyphSet, SelectGlyphPicksThePictureForEachCode) {
    for (const SelectCase& c : kSelectCases) {
        SCOPED_TRACE(c.name);
        GlyphSet glyphs;
        for (std::int32_t code : c.codes) {
            glyphs.CurrentGlyphCode = code;
            glyphs.SelectGlyph();
            EXPECT_EQ(glyphs.CurrentGlyphCode, code) << "the code is only read";
        }
        if (c.current) {
            ASSERT_NE(glyphs.CurrentGlyph, nullptr);
            EXPECT_EQ(glyphs.CurrentGlyph->id(), *c.current);
            EXPECT_EQ(glyphs.CurrentGlyph, &glyphs.picture(*c.current));
        } else {
            EXPECT_EQ(glyphs.CurrentGlyph, nullptr);
        }
    }
}

TEST(GlyphSet, SelectGlyphWithTheStartCodeSelectsTheDigit0) {
    GlyphSet glyphs;
    EXPECT_EQ(glyphs.CurrentGlyphCode, 0);
    glyphs.SelectGlyph();
    ASSERT_NE(glyphs.CurrentGlyph, nullptr);
    EXPECT_EQ(glyphs.CurrentGlyph->id(), PictureId::Image10);
}

TEST(GlyphSet, holdsTheEmbeddedPictureUnderEveryName) {
    const GlyphSet glyphs;
    for (PictureId id : kAllPictures) {
        const std::string name = "Image" + std::to_string(static_cast<int>(id)) + ".jpg";
        SCOPED_TRACE(name);
        const Picture& picture = glyphs.picture(id);
        EXPECT_EQ(picture.id(), id);
        EXPECT_EQ(picture.encoded().data(), assets::find(name).data());
        EXPECT_EQ(picture.encoded().size(), assets::find(name).size());
        EXPECT_FALSE(picture.isDecoded()) << "decoded before its first use";
    }
    EXPECT_THROW(glyphs.picture(static_cast<PictureId>(16)), Error);
    EXPECT_THROW(glyphs.picture(static_cast<PictureId>(0)), Error);
}

TEST(GlyphSet, takesGivenJpegsBySlot) {
    std::array<std::span<const std::byte>, 17> jpegs{};
    const std::span<const std::byte> label = assets::find("Image17.jpg");
    const std::span<const std::byte> open = assets::find("Image14.jpg");
    jpegs[16] = label;
    jpegs[13] = open;
    const GlyphSet glyphs(jpegs);
    EXPECT_EQ(glyphs.picture(PictureId::Image17).encoded().data(), label.data());
    EXPECT_EQ(glyphs.picture(PictureId::Image14).encoded().data(), open.data());
    EXPECT_TRUE(glyphs.picture(PictureId::Image1).encoded().empty());
    EXPECT_EQ(glyphs.picture(PictureId::Image17).bitmap().width, 276);
}

}  // namespace
}  // namespace horomi
