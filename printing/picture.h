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

#include "printing/bitmap.h"

namespace horomi {

// The pictures a sheet is drawn from. Their files in assets/ keep the names
// of the window controls that held them ("Image1.jpg" … "Image17.jpg");
// Image16, the window's decoration, is not one of them.
enum class PictureId : std::int32_t {
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Digit0,
    Plus,
    Minus,
    Equals,
    OpenParen,
    CloseParen,
    NameLabel,    // the label なまえ
    AnswerLabel,  // the label こたえ, in place of なまえ on an answer sheet
};

// Every picture a sheet can show, in the order the program keeps them.
inline constexpr std::size_t kSheetPictureCount = 17;
inline constexpr std::array<PictureId, kSheetPictureCount> kSheetPictures{
    PictureId::Digit1,     PictureId::Digit2,    PictureId::Digit3,     PictureId::Digit4,
    PictureId::Digit5,     PictureId::Digit6,    PictureId::Digit7,     PictureId::Digit8,
    PictureId::Digit9,     PictureId::Digit0,    PictureId::Plus,       PictureId::Minus,
    PictureId::Equals,     PictureId::OpenParen, PictureId::CloseParen, PictureId::NameLabel,
    PictureId::AnswerLabel};

// Where a picture stands in kSheetPictures; none for an id that is not a
// sheet picture.
constexpr std::optional<std::size_t> sheetPictureIndex(PictureId id) {
    for (std::size_t i = 0; i < kSheetPictures.size(); ++i) {
        if (kSheetPictures[i] == id) return i;
    }
    return std::nullopt;
}

// The file in assets/ a picture is made from, e.g. "Image17.jpg" for the
// name label; in the order of kSheetPictures.
inline constexpr std::array<const char*, kSheetPictureCount> kSheetPictureFiles{
    "Image1.jpg",  "Image2.jpg",  "Image3.jpg",  "Image4.jpg",  "Image5.jpg",     "Image6.jpg",
    "Image7.jpg",  "Image8.jpg",  "Image9.jpg",  "Image10.jpg", "Image11.jpg",    "Image12.jpg",
    "Image13.jpg", "Image14.jpg", "Image15.jpg", "Image17.jpg", "AnswerLabel.jpg"};

// The file of a sheet picture; empty for an id that is none.
inline std::string pictureFileName(PictureId id) {
    const std::optional<std::size_t> index = sheetPictureIndex(id);
    return index ? std::string(kSheetPictureFiles[*index]) : std::string();
}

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
    mutable std::optional<Bitmap> m_bitmap;                 // written once, under m_decoding
    mutable std::atomic<const Bitmap*> m_decoded{nullptr};  // set after m_bitmap is complete
};

}  // namespace horomi
