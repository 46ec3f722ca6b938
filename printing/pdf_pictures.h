#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "printing/glyph_set.h"
#include "printing/picture.h"

namespace horomi {

// A picture as a PDF image XObject, ready to be copied into any document.
struct PdfImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerComponent = 0;
    // The object's dictionary and stream, from "<<" to "endstream": what
    // stands between "N 0 obj" and "endobj".
    std::string object;
};

// A bitmap as a gray image of 16 levels, Flate-compressed, its samples
// packed 4 bits each or stored one a byte (bitsPerComponent 4 or 8): the
// levels are the same, and deflate, which matches whole bytes, often finds
// more in the wider form. Near-white (above 235) becomes white and
// near-black (below 20) black first: scanner noise in the paper and the ink
// would cost bytes and print as nothing.
// Throws Error when the bitmap is empty or shorter than its size says.
PdfImage encodePdfImage(const Bitmap& bitmap, int bitsPerComponent);

// The pictures of a glyph set as PDF images, each encoded on its first use
// in whichever form of encodePdfImage is smaller
// and kept for the rest of the run, for every job of every PdfWriter.
// Thread-safe: any number of threads may call image() at once. The glyph set
// must outlive this object.
class PdfPictureSet {
public:
    explicit PdfPictureSet(const GlyphSet& glyphs) : m_glyphs(glyphs) {}
    PdfPictureSet(const PdfPictureSet&) = delete;
    PdfPictureSet& operator=(const PdfPictureSet&) = delete;

    // The encoded form of one of the glyph set's pictures. Throws Error for a
    // picture that is not the glyph set's own, or that cannot be decoded (a
    // later call tries again).
    const PdfImage& image(const Picture& picture) const;

    // Encodes every picture now, so that no sheet waits for it later.
    void encodeAll() const;

    const GlyphSet& glyphs() const { return m_glyphs; }

private:
    const GlyphSet& m_glyphs;
    // By sheetPictureIndex.
    mutable std::array<std::once_flag, kSheetPictureCount> m_once;
    mutable std::array<PdfImage, kSheetPictureCount> m_images;
};

}  // namespace horomi
