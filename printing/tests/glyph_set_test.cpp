#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "assets/embedded_assets.h"
#include "printing/error.h"
#include "printing/glyph_set.h"

namespace horomi {
namespace {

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
        const GlyphSet glyphs;
        GlyphSelection selection;
        for (std::int32_t code : c.codes) {
            selection.CurrentGlyphCode = code;
            SelectGlyph(glyphs, selection);
            EXPECT_EQ(selection.CurrentGlyphCode, code) << "the code is only read";
        }
        if (c.current) {
            ASSERT_NE(selection.CurrentGlyph, nullptr);
            EXPECT_EQ(selection.CurrentGlyph->id(), *c.current);
            EXPECT_EQ(selection.CurrentGlyph, &glyphs.picture(*c.current));
        } else {
            EXPECT_EQ(selection.CurrentGlyph, nullptr);
        }
    }
}

TEST(GlyphSet, SelectGlyphWithTheStartCodeSelectsTheDigit0) {
    const GlyphSet glyphs;
    GlyphSelection selection;
    EXPECT_EQ(selection.CurrentGlyphCode, 0);
    SelectGlyph(glyphs, selection);
    ASSERT_NE(selection.CurrentGlyph, nullptr);
    EXPECT_EQ(selection.CurrentGlyph->id(), PictureId::Image10);
}

TEST(GlyphSet, holdsTheEmbeddedPictureUnderEveryName) {
    const GlyphSet glyphs;
    for (PictureId id : kSheetPictures) {
        const std::string name = pictureFileName(id);
        SCOPED_TRACE(name);
        const Picture& picture = glyphs.picture(id);
        EXPECT_EQ(picture.id(), id);
        EXPECT_EQ(picture.encoded().data(), assets::find(name).data());
        EXPECT_EQ(picture.encoded().size(), assets::find(name).size());
        EXPECT_FALSE(picture.isDecoded()) << "decoded before its first use";
    }
    // Ids that are no sheet picture: every one between the sheet pictures'
    // (the window's decoration among them) and one beyond each end.
    using Value = std::underlying_type_t<PictureId>;
    const auto [first, last] = std::minmax_element(kSheetPictures.begin(), kSheetPictures.end());
    std::vector<Value> foreign;
    for (Value v = static_cast<Value>(*first) - 1; v <= static_cast<Value>(*last) + 1; ++v) {
        if (!sheetPictureIndex(PictureId{v})) {
            foreign.push_back(v);
            EXPECT_THROW(glyphs.picture(PictureId{v}), Error) << v;
        }
    }
    EXPECT_GE(foreign.size(), 3u);
}

TEST(GlyphSet, DecodesOncePerPictureWhenThreadsAskAtOnce) {
    const GlyphSet glyphs;
    std::vector<const Bitmap*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] { seen[t] = &glyphs.picture(PictureId::Image13).bitmap(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Bitmap* bitmap : seen) EXPECT_EQ(bitmap, seen.front());
    EXPECT_GT(seen.front()->width, 0);
}

TEST(GlyphSet, takesGivenJpegsBySlot) {
    std::array<std::span<const std::byte>, kSheetPictureCount> jpegs{};
    const std::span<const std::byte> label = assets::find("Image17.jpg");
    const std::span<const std::byte> open = assets::find("Image14.jpg");
    jpegs[*sheetPictureIndex(PictureId::Image17)] = label;
    jpegs[*sheetPictureIndex(PictureId::Image14)] = open;
    const GlyphSet glyphs(jpegs);
    EXPECT_EQ(glyphs.picture(PictureId::Image17).encoded().data(), label.data());
    EXPECT_EQ(glyphs.picture(PictureId::Image14).encoded().data(), open.data());
    EXPECT_TRUE(glyphs.picture(PictureId::Image1).encoded().empty());
    EXPECT_EQ(glyphs.picture(PictureId::Image17).bitmap().width, 276);
}

}  // namespace
}  // namespace horomi
