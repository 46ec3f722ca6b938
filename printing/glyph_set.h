#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "picture.h"

namespace horomi {

// The pictures every mark of a sheet is drawn from, and the rule that picks
// the picture for a digit or symbol code.
class GlyphSet {
public:
    // The pictures embedded in the program.
    GlyphSet();
    // Pictures from the given JPEG files, indexed by PictureId - 1 (slot 15,
    // for Image16, is unused).
    explicit GlyphSet(const std::array<std::span<const std::byte>, 17>& jpegs);
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;

    // Sets CurrentGlyph to the picture CurrentGlyphCode selects: 0 and 10 the
    // digit 0, 1-9 their digits, 11-13 plus, minus and equals. Any other code
    // leaves CurrentGlyph as it was.
    void SelectGlyph();

    const Picture& picture(PictureId id) const;

    std::int32_t CurrentGlyphCode = 0;
    const Picture* CurrentGlyph = nullptr;  // none until the first selection

private:
    std::array<Picture, 16> m_pictures;
};

}  // namespace horomi
