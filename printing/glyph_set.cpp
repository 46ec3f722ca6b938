#include "glyph_set.h"

#include <string>
#include <utility>

#include "embedded_assets.h"
#include "error.h"

namespace horomi {
namespace {

// The pictures in the order they are kept: Image1 ... Image15, then Image17.
constexpr std::array<PictureId, 16> kPictureIds = {
    PictureId::Image1,  PictureId::Image2,  PictureId::Image3,  PictureId::Image4,
    PictureId::Image5,  PictureId::Image6,  PictureId::Image7,  PictureId::Image8,
    PictureId::Image9,  PictureId::Image10, PictureId::Image11, PictureId::Image12,
    PictureId::Image13, PictureId::Image14, PictureId::Image15, PictureId::Image17};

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

std::size_t idNumber(PictureId id) { return static_cast<std::size_t>(id); }

// Where a picture is kept: Image17 takes the place after Image15.
std::size_t slotOf(PictureId id) { return id == PictureId::Image17 ? 15 : idNumber(id) - 1; }

template <std::size_t... Slot>
std::array<Picture, 16> makePictures(const std::array<std::span<const std::byte>, 17>& jpegs,
                                     std::index_sequence<Slot...>) {
    return {Picture(kPictureIds[Slot], jpegs[idNumber(kPictureIds[Slot]) - 1])...};
}

std::array<std::span<const std::byte>, 17> embeddedJpegs() {
    std::array<std::span<const std::byte>, 17> jpegs{};
    for (PictureId id : kPictureIds) {
        jpegs[idNumber(id) - 1] = assets::find("Image" + std::to_string(idNumber(id)) + ".jpg");
    }
    return jpegs;
}

}  // namespace

GlyphSet::GlyphSet() : GlyphSet(embeddedJpegs()) {}

GlyphSet::GlyphSet(const std::array<std::span<const std::byte>, 17>& jpegs)
    : m_pictures(makePictures(jpegs, std::make_index_sequence<16>())) {}

void GlyphSet::SelectGlyph() {
    if (CurrentGlyphCode < 0 ||
        CurrentGlyphCode >= static_cast<std::int32_t>(kGlyphForCode.size())) {
        return;
    }
    CurrentGlyph = &picture(kGlyphForCode[static_cast<std::size_t>(CurrentGlyphCode)]);
}

const Picture& GlyphSet::picture(PictureId id) const {
    const std::size_t number = idNumber(id);
    if (number < 1 || number > 17 || number == 16) {
        throw Error("存在しない絵です: Image" + std::to_string(static_cast<std::int32_t>(id)));
    }
    return m_pictures[slotOf(id)];
}

}  // namespace horomi
