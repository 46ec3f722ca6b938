/*
 * Checks the embedded pictures at three levels: the bytes of their headers, the pixels they decode
 * to, and the Picture object that decodes on demand. JPEGs go through decodeJpeg and PNGs through
 * libpng, and both end up as Pixels, so one set of ink and blank tests serves either kind. The two
 * tables of names and sizes drive the header and size checks and also fix which files may be
 * embedded. The last tests damage copies of a good JPEG at offsets found by searching for its
 * markers, and expect an Error.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_assets.h"
#include "printing/error.h"
#include "printing/jpeg_decoder.h"
#include "printing/picture.h"

namespace horomi {
namespace {

struct PictureSize {
    std::string_view name;
    std::int32_t width;
    std::int32_t height;
};

// These rows and those of kPngs are the exact list of embedded names as well as the expected
// sizes, so adding or removing a picture needs a matching change here.
constexpr PictureSize kJpegs[] = {
    {"Image1.jpg", 101, 142},  {"Image2.jpg", 101, 142},      {"Image3.jpg", 101, 142},
    {"Image4.jpg", 101, 142},  {"Image5.jpg", 101, 142},      {"Image6.jpg", 101, 142},
    {"Image7.jpg", 101, 142},  {"Image8.jpg", 101, 142},      {"Image9.jpg", 101, 142},
    {"Image10.jpg", 101, 142}, {"Image11.jpg", 101, 142},     {"Image12.jpg", 101, 142},
    {"Image13.jpg", 101, 142}, {"Image14.jpg", 35, 113},      {"Image15.jpg", 35, 113},
    {"Image17.jpg", 276, 109}, {"AnswerLabel.jpg", 276, 109},
};

constexpr PictureSize kPngs[] = {
    {"Image16.png", 448, 408},
    {"printer.png", 16, 16},
    {"icon.png", 128, 128},
};

// Every picture keeps this many pixels of white (or transparent) border.
constexpr std::int32_t kMargin = 3;

// A missing picture is recorded as a failure and comes back as an empty span, because ASSERT
// cannot be used in a function that returns a value. The header tests therefore assert a minimum
// size before they index.
std::span<const std::byte> asset(std::string_view name) {
    const std::span<const std::byte> bytes = assets::find(name);
    EXPECT_FALSE(bytes.empty()) << name << " is not embedded";
    return bytes;
}

std::uint8_t byteAt(std::span<const std::byte> bytes, std::size_t i) {
    return std::to_integer<std::uint8_t>(bytes[i]);
}

// Most significant byte first, as JPEG and PNG store their numbers: the bytes 0x01 0x14 give 276.
// The caller keeps at + count inside the span, and count may be 4 at most, since a fifth byte
// would push the first out of the 32 bits.
std::uint32_t bigEndian(std::span<const std::byte> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | byteAt(bytes, at + i);
    }
    return value;
}

// A grey level and an opacity for every pixel, from either kind of picture.
struct Pixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> alpha;

    // Pixels are stored row by row from the top without padding: in a picture 101 wide, x 2 and y
    // 1 is entry 103.
    std::size_t at(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
    bool isInk(std::int32_t x, std::int32_t y) const {
        // Ink and blank are not opposites. An opaque grey of 200 is neither, so it adds nothing to
        // the ink but still spoils a border that must be blank.
        return alpha[at(x, y)] >= 128 && luma[at(x, y)] < 128;
    }
    // Paper: near white where opaque, or nothing at all.
    bool isBlank(std::int32_t x, std::int32_t y) const {
        return alpha[at(x, y)] == 0 || (alpha[at(x, y)] == 255 && luma[at(x, y)] >= 224);
    }
};

// The weights add up to 1000, so white stays exactly 255 and the result always fits a byte for
// channels up to 255.
std::uint8_t lumaOf(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b) / 1000);
}

// A JPEG has no transparency, so every pixel becomes fully opaque. The bytes are taken as tightly
// packed triples, and an incomplete triple at the end is dropped.
Pixels fromBitmap(const Bitmap& bitmap) {
    Pixels pixels{bitmap.width, bitmap.height, {}, {}};
    for (std::size_t i = 0; i + 2 < bitmap.rgb.size(); i += 3) {
        pixels.luma.push_back(lumaOf(bitmap.rgb[i], bitmap.rgb[i + 1], bitmap.rgb[i + 2]));
        pixels.alpha.push_back(255);
    }
    return pixels;
}

// Uses libpng's simplified reading: the header is read first to learn the size, then all pixels in
// one call. The structure must start zeroed with its version set, or libpng refuses it. Unreadable
// data gives nullopt.
std::optional<Pixels> decodePng(std::span<const std::byte> png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        return std::nullopt;
    }
    // Asking for RGBA makes libpng convert whatever the file holds to four 8-bit channels, which
    // the buffer size and the step of 4 below rely on.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(std::size_t{image.width} * image.height * 4);
    // A row stride of 0 means rows without padding, and no background colour is needed because the
    // alpha channel is kept.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Pixels pixels{
        static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {}, {}};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        pixels.luma.push_back(lumaOf(rgba[i], rgba[i + 1], rgba[i + 2]));
        pixels.alpha.push_back(rgba[i + 3]);
    }
    return pixels;
}

// The picture has ink, a blank border all round, and its ink in the middle:
// a blank, cut-off or off-centre drawing fails.
void expectCentredInkInMargin(const Pixels& p) {
    std::int32_t inkCount = 0;
    // The box starts inside out, so the first ink pixel sets all four sides. Without ink, left +
    // right stays at width - 1.
    std::int32_t left = p.width, right = -1, top = p.height, bottom = -1;
    bool borderBlank = true;
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            const bool border =
                x < kMargin || y < kMargin || x >= p.width - kMargin || y >= p.height - kMargin;
            if (border && !p.isBlank(x, y)) {
                borderBlank = false;
            }
            if (p.isInk(x, y)) {
                ++inkCount;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_TRUE(borderBlank) << "ink or grey within " << kMargin << " px of the edge";
    // Must come before the centring checks: a picture without ink leaves the box at its starting
    // values, which would pass them perfectly. For 101 x 142 the least is 143 pixels.
    ASSERT_GE(inkCount, p.width * p.height / 100) << "hardly any ink";
    // The middle of the ink lies within a tenth of the picture of its middle.
    EXPECT_NEAR(left + right, p.width - 1, p.width / 5) << "ink from x " << left << " to " << right;
    // The sum of two opposite edges is twice their middle, so a tolerance of a fifth on the sum is
    // a tenth on the middle. At height 142 the sum may be 141 give or take 28.
    EXPECT_NEAR(top + bottom, p.height - 1, p.height / 5)
        << "ink from y " << top << " to " << bottom;
}

// Stretches of ink met going down the middle column.
std::vector<std::int32_t> inkRunsDownTheMiddle(const Pixels& p) {
    // One length per stretch, from top to bottom: ink, blank, ink, ink gives {1, 2}. A stretch
    // that reaches the bottom row counts like the others, as lengths grow while the ink is met.
    std::vector<std::int32_t> runs;
    bool inRun = false;
    for (std::int32_t y = 0; y < p.height; ++y) {
        const bool ink = p.isInk(p.width / 2, y);
        if (ink && !inRun) {
            runs.push_back(0);
        }
        if (ink) {
            ++runs.back();
        }
        inRun = ink;
    }
    return runs;
}

TEST(EmbeddedAssets, holdEveryPictureAndNothingElse) {
    std::set<std::string_view> expected;
    for (const PictureSize& p : kJpegs) expected.insert(p.name);
    for (const PictureSize& p : kPngs) expected.insert(p.name);
    std::set<std::string_view> embedded;
    for (const assets::EmbeddedFile& file : assets::all()) {
        EXPECT_FALSE(file.bytes.empty()) << file.name;
        // A name embedded twice would vanish in the set and go unseen by the comparison below, so
        // the result of the insertion is checked.
        EXPECT_TRUE(embedded.insert(file.name).second) << file.name << " twice";
        // Comparing addresses shows that find hands out the very bytes that all lists.
        EXPECT_EQ(assets::find(file.name).data(), file.bytes.data()) << file.name;
    }
    EXPECT_EQ(embedded, expected);
    // This picture exists only as a PNG, so a lookup has to match the extension too and answer an
    // unknown name with an empty span.
    EXPECT_TRUE(assets::find("Image16.jpg").empty());
    EXPECT_TRUE(assets::find("").empty());
}

TEST(EmbeddedJpeg, isBaselineJfifWith8BitsAndThreeComponents) {
    for (const PictureSize& p : kJpegs) {
        SCOPED_TRACE(std::string(p.name));
        const std::span<const std::byte> jpeg = asset(p.name);
        ASSERT_GT(jpeg.size(), 20u);
        ASSERT_EQ(bigEndian(jpeg, 0, 2), 0xFFD8u) << "no start of image";
        // The JFIF APP0 segment comes right after the start of the image.
        ASSERT_EQ(bigEndian(jpeg, 2, 2), 0xFFE0u);
        // The explicit length of 5 keeps the zero byte that ends the identifier; a string made
        // from the plain literal would stop before it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(jpeg.data()) + 6, 5),
                  std::string("JFIF\0", 5));
        // Walk the segments up to the scan; the only frame is baseline (SOF0).
        std::vector<std::uint8_t> frames;
        std::size_t at = 2;
        while (at + 4 <= jpeg.size() && byteAt(jpeg, at) == 0xFF) {
            const std::uint8_t marker = byteAt(jpeg, at + 1);
            if (marker == 0xDA) break;
            const std::size_t length = bigEndian(jpeg, at + 2, 2);
            // 0xC4, 0xC8 and 0xCC lie in the range of the frame markers but do not start a frame.
            const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                 marker != 0xC8 && marker != 0xCC;
            if (isFrame) {
                frames.push_back(marker);
                EXPECT_EQ(byteAt(jpeg, at + 4), 8) << "bits per sample";
                EXPECT_EQ(bigEndian(jpeg, at + 5, 2), static_cast<std::uint32_t>(p.height));
                EXPECT_EQ(bigEndian(jpeg, at + 7, 2), static_cast<std::uint32_t>(p.width));
                EXPECT_EQ(byteAt(jpeg, at + 9), 3) << "components";
            }
            // A segment's length counts its own two bytes but not the marker's two. An APP0 of
            // length 16 at offset 2 is followed by the next marker at 20.
            at += 2 + length;
        }
        // Comparing the whole list also demands exactly one frame: a progressive file would give
        // 0xC2, and a file without a frame an empty list.
        EXPECT_EQ(frames, std::vector<std::uint8_t>{0xC0});
    }
}

TEST(EmbeddedJpeg, decodesToItsSizeWithCentredInkInAWhiteMargin) {
    for (const PictureSize& p : kJpegs) {
        SCOPED_TRACE(std::string(p.name));
        const Bitmap bitmap = decodeJpeg(asset(p.name));
        EXPECT_EQ(bitmap.width, p.width);
        EXPECT_EQ(bitmap.height, p.height);
        // Must hold before the ink check, which reads a pixel for every x and y of the stated
        // size: 101 x 142 needs 43026 bytes.
        ASSERT_EQ(bitmap.rgb.size(), static_cast<std::size_t>(p.width * p.height * 3));
        expectCentredInkInMargin(fromBitmap(bitmap));
    }
}

// The signs are told apart by what the middle column crosses: the long
// upright of the plus, the one flat stroke of the minus, the two of equals.
TEST(EmbeddedJpeg, signsShowTheirStrokes) {
    const Pixels plus = fromBitmap(decodeJpeg(asset("Image11.jpg")));
    const Pixels minus = fromBitmap(decodeJpeg(asset("Image12.jpg")));
    const Pixels equals = fromBitmap(decodeJpeg(asset("Image13.jpg")));

    const std::vector<std::int32_t> plusRuns = inkRunsDownTheMiddle(plus);
    ASSERT_EQ(plusRuns.size(), 1u);
    // At height 142 the stroke must be longer than 56 pixels, while the one of the minus below
    // must be shorter than 28. Both signs give a single stretch, so only the length separates them
    // here.
    EXPECT_GT(plusRuns[0], plus.height * 2 / 5);

    const std::vector<std::int32_t> minusRuns = inkRunsDownTheMiddle(minus);
    ASSERT_EQ(minusRuns.size(), 1u);
    EXPECT_LT(minusRuns[0], minus.height / 5);
    // One stroke across most of the width, at mid-height.
    std::int32_t across = 0;
    for (std::int32_t x = 0; x < minus.width; ++x) {
        across += minus.isInk(x, minus.height / 2) ? 1 : 0;
    }
    EXPECT_GT(across, minus.width * 3 / 5);

    EXPECT_EQ(inkRunsDownTheMiddle(equals).size(), 2u);
}

TEST(EmbeddedPng, is8BitRgbaNotInterlaced) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const PictureSize& p : kPngs) {
        SCOPED_TRACE(std::string(p.name));
        const std::span<const std::byte> png = asset(p.name);
        // The signature takes 8 bytes and the whole IHDR chunk 25, so every fixed offset read
        // below lies inside the data.
        ASSERT_GT(png.size(), 33u);
        for (std::size_t i = 0; i < std::size(kSignature); ++i) {
            ASSERT_EQ(byteAt(png, i), kSignature[i]) << "signature byte " << i;
        }
        EXPECT_EQ(bigEndian(png, 8, 4), 13u) << "IHDR length";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 12, 4), "IHDR");
        EXPECT_EQ(bigEndian(png, 16, 4), static_cast<std::uint32_t>(p.width));
        EXPECT_EQ(bigEndian(png, 20, 4), static_cast<std::uint32_t>(p.height));
        EXPECT_EQ(byteAt(png, 24), 8) << "bit depth";
        EXPECT_EQ(byteAt(png, 25), 6) << "colour type RGBA";
        EXPECT_EQ(byteAt(png, 28), 0) << "interlace";

        const std::optional<Pixels> pixels = decodePng(png);
        ASSERT_TRUE(pixels.has_value()) << "libpng cannot read it";
        EXPECT_EQ(pixels->width, p.width);
        EXPECT_EQ(pixels->height, p.height);
    }
}

TEST(EmbeddedPng, dogIsBlackLinesOnWhiteInsideTransparency) {
    const std::optional<Pixels> dog = decodePng(asset("Image16.png"));
    ASSERT_TRUE(dog.has_value());
    expectCentredInkInMargin(*dog);
    std::int32_t transparent = 0, white = 0;
    for (std::size_t i = 0; i < dog->alpha.size(); ++i) {
        transparent += dog->alpha[i] == 0 ? 1 : 0;
        // Only fully opaque pixels count as white, so the transparent surroundings cannot stand in
        // for the inside of the drawing, whatever colour they hold.
        white += dog->alpha[i] == 255 && dog->luma[i] >= 240 ? 1 : 0;
    }
    const std::int32_t area = dog->width * dog->height;
    EXPECT_GT(transparent, area / 5) << "little is transparent around the dog";
    EXPECT_GT(white, area / 5) << "little is white inside the dog";
}

TEST(Picture, decodesOnFirstUseAndKeepsTheBitmap) {
    const Picture picture(PictureId::Digit7, asset("Image7.jpg"));
    EXPECT_FALSE(picture.isDecoded());
    const Bitmap& first = picture.bitmap();
    EXPECT_TRUE(picture.isDecoded());
    // The same address on the second call shows that the bitmap was kept and not decoded again.
    EXPECT_EQ(&picture.bitmap(), &first);
    EXPECT_EQ(first.width, 101);
    EXPECT_EQ(first.height, 142);
}

TEST(Picture, failedDecodeThrowsEveryTimeAndKeepsNothing) {
    const std::span<const std::byte> whole = asset("Image7.jpg");
    const Picture picture(PictureId::Digit7, whole.first(whole.size() / 2));
    EXPECT_THROW(picture.bitmap(), Error);
    EXPECT_FALSE(picture.isDecoded());
    // The second call has to try again and fail again, not hand out a partial bitmap left by the
    // first.
    EXPECT_THROW(picture.bitmap(), Error);
}

// Offset of the baseline frame header (SOF0) of a JPEG.
std::size_t frameHeaderAt(const std::vector<std::byte>& jpeg) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == std::byte{0xFF} && jpeg[i + 1] == std::byte{0xC0}) return i;
    }
    ADD_FAILURE() << "no SOF0";
    return 0;
}

// Offset of the first byte of entropy-coded data.
std::size_t scanDataAt(const std::vector<std::byte>& jpeg) {
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == std::byte{0xFF} && jpeg[i + 1] == std::byte{0xDA}) {
            return i + 2 + (std::to_integer<std::size_t>(jpeg[i + 2]) << 8) +
                   std::to_integer<std::size_t>(jpeg[i + 3]);
        }
    }
    ADD_FAILURE() << "no SOS";
    return 0;
}

// The frame header stores height before width, each high byte first: 8000 becomes 0x1F 0x40. The
// scan is left alone and no longer matches the stated size.
void setSize(std::vector<std::byte>& jpeg, std::uint16_t width, std::uint16_t height) {
    const std::size_t sof = frameHeaderAt(jpeg);
    jpeg[sof + 5] = std::byte{static_cast<std::uint8_t>(height >> 8)};
    jpeg[sof + 6] = std::byte{static_cast<std::uint8_t>(height & 0xFF)};
    jpeg[sof + 7] = std::byte{static_cast<std::uint8_t>(width >> 8)};
    jpeg[sof + 8] = std::byte{static_cast<std::uint8_t>(width & 0xFF)};
}

TEST(DecodeJpeg, damagedDataThrowsErrorAndNeverCrashes) {
    const std::span<const std::byte> good = asset("Image8.jpg");
    const std::vector<std::byte> original(good.begin(), good.end());
    struct Damage {
        const char* name;
        std::function<void(std::vector<std::byte>&)> apply;
    };
    const Damage damages[] = {
        {"no data at all", [](auto& j) { j.clear(); }},
        {"not a JPEG", [](auto& j) { std::fill(j.begin(), j.end(), std::byte{'x'}); }},
        {"only the start-of-image marker", [](auto& j) { j.resize(2); }},
        {"cut inside the headers", [](auto& j) { j.resize(100); }},
        {"cut in the middle of the scan",
         [](auto& j) { j.resize((scanDataAt(j) + j.size()) / 2); }},
        {"cut just before the end marker", [](auto& j) { j.resize(j.size() - 2); }},
        {"scan bytes scrambled",
         [](auto& j) {
             const std::size_t from = scanDataAt(j) + 40;
             for (std::size_t i = from; i < from + 200 && i + 2 < j.size(); ++i) {
                 // Leaves each 0xFF and the byte after it as they are, so existing markers
                 // survive. The look at j[i - 1] sees bytes already altered: 0xA5 turns into 0xFF,
                 // and the byte after it is then skipped too.
                 if (j[i] != std::byte{0xFF} && j[i - 1] != std::byte{0xFF}) {
                     j[i] ^= std::byte{0x5A};
                 }
             }
         }},
        {"end marker in the middle of the scan",
         [](auto& j) {
             const std::size_t at = (scanDataAt(j) + j.size()) / 2;
             j[at] = std::byte{0xFF};
             j[at + 1] = std::byte{0xD9};
         }},
        {"frame header with an unknown precision",
         [](auto& j) { j[frameHeaderAt(j) + 4] = std::byte{7}; }},
        {"zero height", [](auto& j) { setSize(j, 101, 0); }},
        {"zero width", [](auto& j) { setSize(j, 0, 142); }},
        {"huge dimensions", [](auto& j) { setSize(j, 60000, 60000); }},
        {"too many pixels though each side is allowed", [](auto& j) { setSize(j, 8000, 8000); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each case starts from a fresh copy, so one kind of damage cannot hide behind another.
        std::vector<std::byte> jpeg = original;
        damage.apply(jpeg);
        EXPECT_THROW(decodeJpeg(jpeg), Error);
    }
}

TEST(DecodeJpeg, errorMessageSaysWhatWentWrong) {
    const std::span<const std::byte> good = asset("Image8.jpg");
    std::vector<std::byte> jpeg(good.begin(), good.end());
    setSize(jpeg, 60000, 60000);
    try {
        decodeJpeg(jpeg);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message has to carry the refused size as width x height, so that a user's report
        // shows which limit was hit.
        EXPECT_NE(std::string(e.what()).find("60000 x 60000"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace horomi
