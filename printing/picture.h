#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace horomi {

// The pictures a sheet is drawn from, by the name of the control that holds
// each. Image16, the window's decoration, is not one of them.
enum class PictureId : std::int32_t {
    Image1 = 1, Image2, Image3, Image4, Image5, Image6, Image7, Image8, Image9,
    Image10,  // digit 0
    Image11,  // plus
    Image12,  // minus
    Image13,  // equals
    Image14,  // opening parenthesis
    Image15,  // closing parenthesis
    Image17 = 17,  // the label なまえ
};

// A decoded picture: 8-bit RGB, three bytes a pixel, rows top to bottom
// without padding.
struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// A JPEG picture carried inside the program. It is decoded on its first use
// and the bitmap is kept for every later one.
class Picture {
public:
    Picture(PictureId id, std::span<const std::byte> jpeg) : m_id(id), m_jpeg(jpeg) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    PictureId id() const { return m_id; }
    std::span<const std::byte> encoded() const { return m_jpeg; }

    // Throws Error when the JPEG cannot be decoded; a later call tries again.
    const Bitmap& bitmap() const;
    bool isDecoded() const { return m_bitmap.has_value(); }

private:
    PictureId m_id;
    std::span<const std::byte> m_jpeg;
    mutable std::optional<Bitmap> m_bitmap;
};

}  // namespace horomi
