/*
 * Builds the set of sheet pictures from JPEG data and looks them up by code or by id. The default
 * constructor fetches the embedded files and hands them to the other one, which makes all pictures
 * at once. A code goes through kGlyphForCode to an id, and the id through sheetPictureIndex to a
 * place in m_pictures.
 */
#include "printing/glyph_set.h"

#include <string>
#include <utility>

#include "assets/embedded_assets.h"
#include "printing/error.h"

namespace horomi {
namespace {

// The picture each code from 0 to 13 selects.
constexpr std::array<PictureId, 14> kGlyphForCode = {
    PictureId::Digit0,  // 0: digit 0
    PictureId::Digit1, PictureId::Digit2, PictureId::Digit3, PictureId::Digit4, PictureId::Digit5,
    PictureId::Digit6, PictureId::Digit7, PictureId::Digit8, PictureId::Digit9,
    PictureId::Digit0,  // 10: digit 0 as well
    PictureId::Plus,    // plus
    PictureId::Minus,   // minus
    PictureId::Equals,  // equals
};

// Expands to one braced list that pairs id and data by index, so no Picture has to be made empty
// and assigned later.
template <std::size_t... I>
std::array<Picture, kSheetPictureCount> makePictures(
    const std::array<std::span<const std::byte>, kSheetPictureCount>& jpegs,
    std::index_sequence<I...>) {
    return {Picture(kSheetPictures[I], jpegs[I])...};
}

std::array<std::span<const std::byte>, kSheetPictureCount> embeddedJpegs() {
    std::array<std::span<const std::byte>, kSheetPictureCount> jpegs{};
    for (std::size_t i = 0; i < kSheetPictureCount; ++i) {
        jpegs[i] = assets::find(pictureFileName(kSheetPictures[i]));
    }
    return jpegs;
}

}  // namespace

GlyphSet::GlyphSet() : GlyphSet(embeddedJpegs()) {}

GlyphSet::GlyphSet(const std::array<std::span<const std::byte>, kSheetPictureCount>& jpegs)
    : m_pictures(makePictures(jpegs, std::make_index_sequence<kSheetPictureCount>())) {}

const Picture* GlyphSet::glyphFor(std::int32_t code) const {
    // Checked before the cast, which would turn -1 into a huge index. Code 13 is the last with a
    // picture; 14 gives nullptr.
    if (code < 0 || code >= static_cast<std::int32_t>(kGlyphForCode.size())) {
        return nullptr;
    }
    return &picture(kGlyphForCode[static_cast<std::size_t>(code)]);
}

const Picture& GlyphSet::picture(PictureId id) const {
    const std::optional<std::size_t> index = sheetPictureIndex(id);
    if (!index) {
        throw Error(Cause::NoSuchPicture, {.number = static_cast<std::int32_t>(id)});
    }
    return m_pictures[*index];
}

void selectGlyph(const GlyphSet& glyphs, GlyphSelection& selection) {
    if (const Picture* glyph = glyphs.glyphFor(selection.code)) {
        selection.glyph = glyph;
    }
}

}  // namespace horomi
