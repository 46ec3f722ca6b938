#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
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
    AnswerLabel,   // the label こたえ, in place of なまえ on an answer sheet
};

// Every picture a sheet can show, in the order the program keeps them.
inline constexpr std::size_t kSheetPictureCount = 17;
inline constexpr std::array<PictureId, kSheetPictureCount> kSheetPictures{
    PictureId::Image1,  PictureId::Image2,  PictureId::Image3,  PictureId::Image4,
    PictureId::Image5,  PictureId::Image6,  PictureId::Image7,  PictureId::Image8,
    PictureId::Image9,  PictureId::Image10, PictureId::Image11, PictureId::Image12,
    PictureId::Image13, PictureId::Image14, PictureId::Image15, PictureId::Image17,
    PictureId::AnswerLabel};

// Where a picture stands in kSheetPictures; none for an id that is not a
// sheet picture.
constexpr std::optional<std::size_t> sheetPictureIndex(PictureId id) {
    for (std::size_t i = 0; i < kSheetPictures.size(); ++i) {
        if (kSheetPictures[i] == id) return i;
    }
    return std::nullopt;
}

// The file in assets/ a picture is made from, e.g. "Image17.jpg".
inline std::string pictureFileName(PictureId id) {
    if (id == PictureId::AnswerLabel) {
        return "AnswerLabel.jpg";
    }
    return "Image" + std::to_string(static_cast<std::int32_t>(id)) + ".jpg";
}

// A decoded picture: 8-bit RGB, three bytes a pixel, rows top to bottom
// without padding.
struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// A JPEG picture carried inside the program. It is decoded on its first use
// and the bitmap is kept for every later one; several threads may ask for it
// at once.
class Picture {
public:
    Picture(PictureId id, std::span<const std::byte> jpeg) : m_id(id), m_jpeg(jpeg) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    PictureId id() const { return m_id; }
    std::span<const std::byte> encoded() const { return m_jpeg; }

    // Throws Error when the JPEG cannot be decoded; a later call tries again.
    const Bitmap& bitmap() const;
    bool isDecoded() const { return m_decoded.load(std::memory_order_acquire) != nullptr; }

private:
    PictureId m_id;
    std::span<const std::byte> m_jpeg;
    mutable std::mutex m_decoding;
    mutable std::optional<Bitmap> m_bitmap;            // written once, under m_decoding
    mutable std::atomic<const Bitmap*> m_decoded{nullptr};  // set after m_bitmap is complete
};

}  // namespace horomi
