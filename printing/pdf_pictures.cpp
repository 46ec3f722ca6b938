#include "printing/pdf_pictures.h"

#include <cstring>
#include <utility>
#include <vector>

#include <zlib.h>

#include "printing/error.h"
#include "printing/pdf_syntax.h"

namespace horomi {
namespace {

constexpr std::uint8_t kWhiteFrom = 236;
constexpr std::uint8_t kBlackBelow = 20;

// Gray from RGB with the weights of the usual luma approximation, so that
// the pictures come out as gray as a gray-mode printer makes them.
std::uint8_t grayOf(const std::uint8_t* rgb) {
    const unsigned gray = (rgb[0] * 11u + rgb[1] * 16u + rgb[2] * 5u) / 32u;
    if (gray >= kWhiteFrom) {
        return 15;
    }
    if (gray < kBlackBelow) {
        return 0;
    }
    return static_cast<std::uint8_t>((gray * 15u + 127u) / 255u);  // nearest of 16 levels
}

}  // namespace

PdfImage encodePdfImage(const Bitmap& bitmap, int bitsPerComponent) {
    const auto width = static_cast<std::size_t>(bitmap.width > 0 ? bitmap.width : 0);
    const auto height = static_cast<std::size_t>(bitmap.height > 0 ? bitmap.height : 0);
    if (width == 0 || height == 0 || bitmap.rgb.size() / 3 / width < height) {
        throw Error(Cause::PictureUnreadable);
    }

    if (bitsPerComponent != 4 && bitsPerComponent != 8) {
        throw Error(Cause::PictureBadDepth);
    }

    // Rows start on a byte. At 4 bits two pixels share a byte, the first in
    // the high nibble; at 8 bits level n is n * 17.
    const bool nibbles = bitsPerComponent == 4;
    const std::size_t rowBytes = nibbles ? (width + 1) / 2 : width;
    std::vector<std::uint8_t> packed(rowBytes * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* source = bitmap.rgb.data() + y * width * 3;
        std::uint8_t* row = packed.data() + y * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t level = grayOf(source + x * 3);
            if (nibbles) {
                row[x / 2] =
                    static_cast<std::uint8_t>(row[x / 2] | (x % 2 == 0 ? level << 4 : level));
            } else {
                row[x] = static_cast<std::uint8_t>(level * 17);
            }
        }
    }

    // Encoded once a run: the smallest output is worth the slowest level.
    uLongf compressedSize = compressBound(static_cast<uLong>(packed.size()));
    std::vector<Bytef> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, packed.data(),
                  static_cast<uLong>(packed.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw Error(Cause::PictureNotCompressed);
    }

    PdfImage image;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.bitsPerComponent = bitsPerComponent;
    std::string& object = image.object;
    object.reserve(compressedSize + 160);
    object += "<</Subtype/Image/Width ";  // /Type is optional for an XObject
    appendInt(object, bitmap.width);
    object += "/Height ";
    appendInt(object, bitmap.height);
    object += "/ColorSpace/DeviceGray/BitsPerComponent ";
    appendInt(object, bitsPerComponent);
    object += "/Filter/FlateDecode/Length ";
    appendInt(object, static_cast<std::int64_t>(compressedSize));
    object += ">>\nstream\n";
    object.append(reinterpret_cast<const char*>(compressed.data()), compressedSize);
    object += "\nendstream";
    return image;
}

const PdfImage& PdfPictureSet::image(const Picture& picture) const {
    // picture() throws for an id the glyph set does not have.
    if (&m_glyphs.picture(picture.id()) != &picture) {
        throw Error(Cause::PictureNotPrintable,
                    {.number = static_cast<std::int32_t>(picture.id())});
    }
    const std::size_t slot = *sheetPictureIndex(picture.id());
    // A throwing encoder leaves the flag unset, so the next call tries again.
    std::call_once(m_once[slot], [&] {
        const Bitmap& bitmap = picture.bitmap();
        PdfImage packed = encodePdfImage(bitmap, 4);
        PdfImage wide = encodePdfImage(bitmap, 8);
        m_images[slot] = std::move(wide.object.size() < packed.object.size() ? wide : packed);
    });
    return m_images[slot];
}

void PdfPictureSet::encodeAll() const {
    for (const PictureId id : kSheetPictures) image(m_glyphs.picture(id));
}

}  // namespace horomi
