// Writes MNIST digits as the recogniser sees them when they are written
// with a pen: each bitmap traced into strokes, the strokes written into an
// answer area, drawn and fitted by the recogniser's preparation.
//   prepare_digits IMAGES COUNT OUT
// IMAGES holds 28x28-byte images; the first COUNT are read and OUT gets as
// many prepared 28x28-byte images, in the same order.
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: prepare_digits IMAGES COUNT OUT\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    constexpr int kPixels = 28 * 28;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * kPixels);
    if (count <= 0 || !in.read(reinterpret_cast<char*>(bytes.data()),
                               static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "prepare_digits: cannot read %ld images from %s\n", count, argv[1]);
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
    std::ofstream file(argv[3], std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.data()),
                    static_cast<std::streamsize>(out.size()))) {
        std::fprintf(stderr, "prepare_digits: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
