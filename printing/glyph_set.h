#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "printing/picture.h"

namespace horomi {

// The pictures every mark of a sheet is drawn from, and the rule that picks
// the picture for a digit or symbol code. Immutable once made: any number of
// threads may draw from one set.
class GlyphSet {
public:
    // The pictures embedded in the program.
    GlyphSet();
    // Pictures from the given JPEG data, one for each id of kSheetPictures,
    // in that order.
    explicit GlyphSet(const std::array<std::span<const std::byte>, kSheetPictureCount>& jpegs);
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;

    // The picture of a code: 0 and 10 the digit 0, 1-9 their digits, 11-13
    // plus, minus and equals; nullptr for every other code.
    const Picture* glyphFor(std::int32_t code) const;

    // Throws Error for an id that is not a sheet picture.
    const Picture& picture(PictureId id) const;

private:
    std::array<Picture, kSheetPictureCount> m_pictures;
};

// The selection that the hidden graphics control steps: selectGlyph sets
// glyph to the picture of code, and a code without a
// picture leaves glyph as it was.
struct GlyphSelection {
    std::int32_t code = 0;
    const Picture* glyph = nullptr;  // none until the first selection
};
void selectGlyph(const GlyphSet& glyphs, GlyphSelection& selection);

}  // namespace horomi
