// Writes MNIST digits as the recogniser sees them when they are written
// with a pen: each bitmap traced into strokes, the strokes written into an
// answer area, drawn and fitted by the recogniser's preparation.
//   prepare_digits IMAGES FIRST COUNT OUT
// IMAGES is an IDX file of 28x28-byte images (MNIST's layout); images
// FIRST .. FIRST + COUNT - 1 are read and OUT gets as many prepared
// 28x28-byte images, in the same order (raw bytes, no header).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "handwriting/preparation.h"
#include "handwriting/testing/trace.h"

int main(int argc, char** argv) {
    using namespace horomi::handwriting;
    if (argc != 5) {
        std::fprintf(stderr, "usage: prepare_digits IMAGES FIRST COUNT OUT\n");
        return 2;
    }
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = std::strtol(argv[3], nullptr, 10);
    constexpr int kPixels = 28 * 28;
    std::ifstream in(argv[1], std::ios::binary);
    // Magic 0x00000803 (unsigned bytes, three dimensions), count, rows, columns.
    unsigned char header[16] = {};
    const bool idx = in.read(reinterpret_cast<char*>(header), sizeof header) && header[0] == 0 &&
                     header[1] == 0 && header[2] == 8 && header[3] == 3 && header[11] == 28 &&
                     header[15] == 28;
    const long stored = (long{header[4]} << 24) | (long{header[5]} << 16) | (long{header[6]} << 8) |
                        long{header[7]};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max(count, 0L)) * kPixels);
    if (!idx || first < 0 || count <= 0 || first + count > stored ||
        !in.seekg(16 + first * kPixels) ||
        !in.read(reinterpret_cast<char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "prepare_digits: cannot read images %ld..%ld of %s\n", first,
                     first + count - 1, argv[1]);
        return 1;
    }
    std::vector<unsigned char> out(bytes.size(), 0);
    for (long i = 0; i < count; ++i) {
        Raster image{28, 28, std::vector<float>(kPixels)};
        const auto* pixels = bytes.data() + i * kPixels;
        std::transform(pixels, pixels + kPixels, image.pixels.begin(),
                       [](unsigned char v) { return static_cast<float>(v) / 255.0f; });
        const std::optional<Raster> raster = rasterise(testing::writtenDigit(image));
        if (!raster) {
            continue;
        }
        // The whole ink as one digit, even where a stroke stands apart.
        const DigitImage digit = normaliseDigit(*raster, {0, raster->width, 0, raster->height});
        std::transform(digit.begin(), digit.end(), out.begin() + i * kPixels, [](float v) {
            return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        });
    }
    std::ofstream file(argv[4], std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.data()),
                    static_cast<std::streamsize>(out.size()))) {
        std::fprintf(stderr, "prepare_digits: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
