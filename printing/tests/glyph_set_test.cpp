/*
 * Checks how a GlyphSet turns codes and ids into pictures. The table cases run codes through
 * selectGlyph on one GlyphSelection, whose glyph points into the set and outlasts a bad code. The
 * other tests look at the pictures themselves: where their encoded bytes lie, that they are not
 * decoded before bitmap() is called, that threads asking at once get one shared Bitmap, and that a
 * set can be built from given JPEGs instead of the embedded ones.
 */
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
    std::optional<PictureId> current;  // glyph afterwards; none for nullptr
};

// Codes 0 to 13 are valid, and 10 is a second code for the digit 0; the other codes tried leave
// the selection as it was. For {7, 14} the glyph therefore stays Digit7, while {14} alone leaves
// the null it began with.
const SelectCase kSelectCases[] = {
    {"nothing selected yet", {}, std::nullopt},
    {"0 is the digit 0", {0}, PictureId::Digit0},
    {"1 is the digit 1", {1}, PictureId::Digit1},
    {"2 is the digit 2", {2}, PictureId::Digit2},
    {"3 is the digit 3", {3}, PictureId::Digit3},
    {"4 is the digit 4", {4}, PictureId::Digit4},
    {"5 is the digit 5", {5}, PictureId::Digit5},
    {"6 is the digit 6", {6}, PictureId::Digit6},
    {"7 is the digit 7", {7}, PictureId::Digit7},
    {"8 is the digit 8", {8}, PictureId::Digit8},
    {"9 is the digit 9", {9}, PictureId::Digit9},
    {"10 is the digit 0 too", {10}, PictureId::Digit0},
    {"11 is plus", {11}, PictureId::Plus},
    {"12 is minus", {12}, PictureId::Minus},
    {"13 is equals", {13}, PictureId::Equals},
    {"the last valid code wins", {3, 12, 5}, PictureId::Digit5},
    {"7 then 14 keeps 7", {7, 14}, PictureId::Digit7},
    {"7 then -1 keeps 7", {7, -1}, PictureId::Digit7},
    {"7 then the smallest and largest codes keep 7",
     {7, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
     PictureId::Digit7},
    {"14 before any selection leaves none", {14}, std::nullopt},
    {"-1 before any selection leaves none", {-1}, std::nullopt},
    {"the parentheses and the label have no code", {15, 16, 17}, std::nullopt},
};

TEST(GlyphSet, SelectGlyphPicksThePictureForEachCode) {
    for (const SelectCase& c : kSelectCases) {
        SCOPED_TRACE(c.name);
        const GlyphSet glyphs;
        // One selection takes all the codes of a case, since what an invalid code keeps depends on
        // the code before it.
        GlyphSelection selection;
        for (std::int32_t code : c.codes) {
            selection.code = code;
            selectGlyph(glyphs, selection);
            EXPECT_EQ(selection.code, code) << "the code is only read";
        }
        if (c.current) {
            ASSERT_NE(selection.glyph, nullptr);
            EXPECT_EQ(selection.glyph->id(), *c.current);
            // The address is compared as well as the id: the selection points at the set's own
            // picture, so the set must outlive it.
            EXPECT_EQ(selection.glyph, &glyphs.picture(*c.current));
        } else {
            EXPECT_EQ(selection.glyph, nullptr);
        }
    }
}

TEST(GlyphSet, SelectGlyphWithTheStartCodeSelectsTheDigit0) {
    const GlyphSet glyphs;
    GlyphSelection selection;
    EXPECT_EQ(selection.code, 0);
    selectGlyph(glyphs, selection);
    ASSERT_NE(selection.glyph, nullptr);
    EXPECT_EQ(selection.glyph->id(), PictureId::Digit0);
}

TEST(GlyphSet, holdsTheEmbeddedPictureUnderEveryName) {
    const GlyphSet glyphs;
    for (PictureId id : kSheetPictures) {
        const std::string name = pictureFileName(id);
        SCOPED_TRACE(name);
        const Picture& picture = glyphs.picture(id);
        EXPECT_EQ(picture.id(), id);
        // Equal addresses, not just equal bytes, show that the picture refers to the embedded data
        // without copying it.
        EXPECT_EQ(picture.encoded().data(), assets::find(name).data());
        EXPECT_EQ(picture.encoded().size(), assets::find(name).size());
        EXPECT_FALSE(picture.isDecoded()) << "decoded before its first use";
    }
    // Ids that are no sheet picture: any between the sheet pictures' and one
    // beyond each end.
    using Value = std::underlying_type_t<PictureId>;
    const auto [first, last] = std::minmax_element(kSheetPictures.begin(), kSheetPictures.end());
    std::vector<Value> foreign;
    for (Value v = static_cast<Value>(*first) - 1; v <= static_cast<Value>(*last) + 1; ++v) {
        if (!sheetPictureIndex(PictureId{v})) {
            foreign.push_back(v);
            EXPECT_THROW(glyphs.picture(PictureId{v}), Error) << v;
        }
    }
    // The two values just outside the range are enough for this, so it holds even when the sheet
    // pictures' ids have no gap between them.
    EXPECT_GE(foreign.size(), 2u);
}

TEST(GlyphSet, DecodesOncePerPictureWhenThreadsAskAtOnce) {
    const GlyphSet glyphs;
    std::vector<const Bitmap*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // Each thread writes its own element, and seen keeps its size, so the writes need no lock;
        // the joins come before the first read.
        threads.emplace_back([&, t] { seen[t] = &glyphs.picture(PictureId::Equals).bitmap(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Bitmap* bitmap : seen) EXPECT_EQ(bitmap, seen.front());
    EXPECT_GT(seen.front()->width, 0);
}

TEST(GlyphSet, takesGivenJpegsBySlot) {
    std::array<std::span<const std::byte>, kSheetPictureCount> jpegs{};
    const std::span<const std::byte> label = assets::find("Image17.jpg");
    const std::span<const std::byte> open = assets::find("Image14.jpg");
    // The slot is the picture's place by sheetPictureIndex, not the number of its id.
    jpegs[*sheetPictureIndex(PictureId::NameLabel)] = label;
    jpegs[*sheetPictureIndex(PictureId::OpenParen)] = open;
    const GlyphSet glyphs(jpegs);
    EXPECT_EQ(glyphs.picture(PictureId::NameLabel).encoded().data(), label.data());
    EXPECT_EQ(glyphs.picture(PictureId::OpenParen).encoded().data(), open.data());
    // Slots not filled hold empty spans, which the constructor accepts; the picture is there but
    // has no bytes.
    EXPECT_TRUE(glyphs.picture(PictureId::Digit1).encoded().empty());
    EXPECT_EQ(glyphs.picture(PictureId::NameLabel).bitmap().width, 276);
}

}  // namespace
}  // namespace horomi
