/*
 * Loads labelled digit images as rasters of coverage 0..1 and pastes two rasters into one picture.
 * The held-out set is unpacked on first use and then shared, while MNIST's test files are read
 * afresh at each call. Both inputs are checked before they are cut up, one by its exact length and
 * the other by checksum, because the cutting indexes raw bytes at fixed offsets without bounds
 * checks.
 */
#include "handwriting/testing/heldout_digits.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace horomi::handwriting::testing {

namespace {

// The unpacked file holds kCount label bytes and then the images, one byte a pixel: 2000 * (1 + 28
// * 28) = 1,570,000 bytes.
constexpr int kCount = 2000;
constexpr int kSide = 28;

std::vector<HeldoutDigit> load() {
    const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(HOROMI_HELDOUT_DIGITS, "rb"),
                                                             &gzclose);
    if (!file) {
        throw std::runtime_error(std::string("cannot open ") + HOROMI_HELDOUT_DIGITS);
    }
    // One byte more than a right file holds, so that a longer one fails the check below too. A
    // read error gives -1 and fails it as well.
    std::vector<unsigned char> bytes(kCount * (1 + kSide * kSide) + 1);
    const int read = gzread(file.get(), bytes.data(), static_cast<unsigned>(bytes.size()));
    if (read != kCount * (1 + kSide * kSide)) {
        throw std::runtime_error(std::string("not 2,000 digits: ") + HOROMI_HELDOUT_DIGITS);
    }
    std::vector<HeldoutDigit> digits(kCount);
    for (int i = 0; i < kCount; ++i) {
        HeldoutDigit& digit = digits[static_cast<std::size_t>(i)];
        digit.label = bytes[static_cast<std::size_t>(i)];
        digit.image.width = kSide;
        digit.image.height = kSide;
        // The labels of the whole set come first, so image 1 starts at byte 2000 + 784 = 2784.
        const auto* pixels = bytes.data() + kCount + i * kSide * kSide;
        digit.image.pixels.resize(kSide * kSide);
        std::transform(pixels, pixels + kSide * kSide, digit.image.pixels.begin(),
                       [](unsigned char v) { return static_cast<float>(v) / 255.0f; });
    }
    return digits;
}

// Reads the file as stored and compares its CRC-32 with crc. A match also settles the length,
// which lets the caller index the bytes at fixed offsets.
std::vector<unsigned char> wholeFile(const std::string& path, std::uint32_t crc) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path +
                                 " (tools/recognizer/fetch_mnist.sh fetches it)");
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const uLong sum = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
    if (sum != crc) {
        throw std::runtime_error(path + " is not MNIST's file");
    }
    return bytes;
}

// The first and one past the last column with any ink.
std::array<int, 2> inkColumns(const Raster& raster) {
    int first = raster.width;
    int last = 0;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            if (raster.at(x, y) > 0) {
                first = std::min(first, x);
                last = std::max(last, x + 1);
            }
        }
    }
    // A blank raster leaves first at its width and last at 0; {0, 0} makes its ink 0 columns wide
    // instead of a negative number.
    return first < last ? std::array<int, 2>{first, last} : std::array<int, 2>{0, 0};
}

}  // namespace

const std::vector<HeldoutDigit>& heldoutDigits() {
    // Loaded once, even when threads ask at the same time; if load() throws, the next call tries
    // again.
    static const std::vector<HeldoutDigit> digits = load();
    return digits;
}

std::vector<HeldoutDigit> mnistTestDigits(const std::string& folder) {
    constexpr std::size_t kTest = 10000;
    constexpr std::size_t kPixels = kSide * kSide;
    // Past the headers (magic, count, and for images rows and columns).
    constexpr std::size_t kImagesHeader = 16;
    constexpr std::size_t kLabelsHeader = 8;
    const std::vector<unsigned char> images =
        wholeFile(folder + "/t10k-images-idx3-ubyte", 0x91373bdfu);
    const std::vector<unsigned char> labels =
        wholeFile(folder + "/t10k-labels-idx1-ubyte", 0x4ab9eff9u);
    std::vector<HeldoutDigit> digits(kTest);
    for (std::size_t i = 0; i < kTest; ++i) {
        HeldoutDigit& digit = digits[i];
        digit.label = labels[kLabelsHeader + i];
        digit.image.width = kSide;
        digit.image.height = kSide;
        const auto* pixels = images.data() + kImagesHeader + i * kPixels;
        digit.image.pixels.resize(kPixels);
        std::transform(pixels, pixels + kPixels, digit.image.pixels.begin(),
                       [](unsigned char v) { return static_cast<float>(v) / 255.0f; });
    }
    return digits;
}

Raster sideBySide(const Raster& left, const Raster& right, int gap) {
    const std::array<int, 2> a = inkColumns(left);
    const std::array<int, 2> b = inkColumns(right);
    const int margin = 4;
    Raster both;
    both.height = std::max(left.height, right.height);
    // With ink 10 and 12 columns wide and a gap of 3, the width is 4 + 10 + 3 + 12 + 4 = 33 and
    // the right digit starts at column 17. A gap of -2 gives 28 and column 12, over the last two
    // columns of the left one.
    both.width = margin + (a[1] - a[0]) + gap + (b[1] - b[0]) + margin;
    both.pixels.assign(static_cast<std::size_t>(both.width * both.height), 0.0f);
    const auto copy = [&](const Raster& from, std::array<int, 2> columns, int at) {
        for (int y = 0; y < from.height; ++y) {
            for (int x = columns[0]; x < columns[1]; ++x) {
                float& pixel =
                    both.pixels[static_cast<std::size_t>(y * both.width + at + x - columns[0])];
                // The larger coverage wins where the digits overlap, so that paper of the second
                // does not wipe out ink of the first.
                pixel = std::max(pixel, from.at(x, y));
            }
        }
    };
    copy(left, a, margin);
    copy(right, b, margin + (a[1] - a[0]) + gap);
    return both;
}

}  // namespace horomi::handwriting::testing
