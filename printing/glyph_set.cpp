#include "printing/glyph_set.h"

#include <string>
#include <utility>

#include "assets/embedded_assets.h"
#include "printing/error.h"

namespace horomi {
namespace {

// The picture each code from 0 to 13 selects.
constexpr std::array<PictureId, 14> kGlyphForCode = {
    PictureId::Image10,  // 0: digit 0
    PictureId::Image1,  PictureId::Image2, PictureId::Image3, PictureId::Image4, PictureId::Image5,
    PictureId::Image6,  PictureId::Image7, PictureId::Image8, PictureId::Image9,
    PictureId::Image10,  // 10: digit 0 as well
    PictureId::Image11,  // plus
    PictureId::Image12,  // minus
    PictureId::Image13,  // equals
};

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
    if (code < 0 || code >= static_cast<std::int32_t>(kGlyphForCode.size())) {
        return nullptr;
    }
    return &picture(kGlyphForCode[static_cast<std::size_t>(code)]);
}

const Picture& GlyphSet::picture(PictureId id) const {
    const std::optional<std::size_t> index = sheetPictureIndex(id);
    if (!index) {
        throw Error("存在しない絵です: Image" + std::to_string(static_cast<std::int32_t>(id)));
    }
    return m_pictures[*index];
}

void SelectGlyph(const GlyphSet& glyphs, GlyphSelection& selection) {
    if (const Picture* glyph = glyphs.glyphFor(selection.CurrentGlyphCode)) {
        selection.CurrentGlyph = glyph;
    }
}

}  // namespace horomi
