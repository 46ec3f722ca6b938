// Writes MNIST digits as the recogniser sees them when they are written
// with a pen: each bitmap traced into strokes, the strokes written into an
// answer area, drawn and fitted by the recogniser's preparation.
//   prepare_digits IMAGES FIRST COUNT VARIANTS OUT
// IMAGES is an IDX file of 28x28-byte images (MNIST's layout); images
// FIRST .. FIRST + COUNT - 1 are read and OUT gets COUNT x VARIANTS
// prepared 28x28-byte images (raw bytes, no header), variant by variant,
// each in the order of IMAGES. Variant 0 is the plain tracing; the others
// bend the traced strokes as hands differ (rotation, shear, width, a smooth
// wobble), some traced from a bolder bitmap, whose skeleton differs. The
// same arguments give the same bytes, whatever the number of threads.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "handwriting/preparation.h"
#include "handwriting/testing/trace.h"

namespace {

using namespace horomi::handwriting;

constexpr int kSide = 28;
constexpr int kPixels = kSide * kSide;
constexpr std::uint32_t kSeed = 20261219;

// Uniform in [lo, hi) from the engine's raw output, the same on every
// standard library (its distributions are not).
class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(m_engine()) / 4294967296.0;
    }

private:
    std::mt19937 m_engine;
};

// The bitmap with each pixel raised towards its darkest neighbour.
Raster bolder(const Raster& image, double amount) {
    Raster out = image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            float peak = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int sx = std::clamp(x + dx, 0, image.width - 1);
                    const int sy = std::clamp(y + dy, 0, image.height - 1);
                    peak = std::max(peak, image.at(sx, sy));
                }
            }
            const float v = image.at(x, y);
            out.pixels[static_cast<std::size_t>(y * image.width + x)] =
                v + static_cast<float>(amount) * (peak - v);
        }
    }
    return out;
}

// The ink's points moved by a random affine map about the ink's middle and
// a smooth displacement of a few hundredths of its height.
void bend(Ink& ink, Random& random) {
    const double angle = random.uniform(-0.26, 0.26);
    const double shear = random.uniform(-0.3, 0.3);
    const double widen = random.uniform(0.8, 1.2);
    double left = 1e30;
    double right = -1e30;
    double top = 1e30;
    double bottom = -1e30;
    for (std::size_t i = 0; i + 1 < ink.xy.size(); i += 2) {
        left = std::min<double>(left, ink.xy[i]);
        right = std::max<double>(right, ink.xy[i]);
        top = std::min<double>(top, ink.xy[i + 1]);
        bottom = std::max<double>(bottom, ink.xy[i + 1]);
    }
    const double cx = (left + right) / 2;
    const double cy = (top + bottom) / 2;
    const double h = std::max(bottom - top, 1.0);
    std::array<double, 6> phase{};
    for (double& p : phase) {
        p = random.uniform(0, 6.2831853);
    }
    const double amplitude = random.uniform(0.0, 0.05) * h;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::size_t i = 0; i + 1 < ink.xy.size(); i += 2) {
        double x = (ink.xy[i] - cx) / h;
        const double y = (ink.xy[i + 1] - cy) / h;
        const double wx = amplitude * (std::sin(2.5 * x + phase[0]) * std::cos(2.0 * y + phase[1]) +
                                       0.5 * std::sin(4.0 * y + phase[2]));
        const double wy = amplitude * (std::sin(2.5 * y + phase[3]) * std::cos(2.0 * x + phase[4]) +
                                       0.5 * std::sin(4.0 * x + phase[5]));
        x = (x + shear * y) * widen;
        ink.xy[i] = static_cast<float>(cx + (c * x - s * y) * h + wx);
        ink.xy[i + 1] = static_cast<float>(cy + (s * x + c * y) * h + wy);
    }
}

// Image `index` of IMAGES as variant `variant`, into out's kPixels bytes
// (left blank when the tracing leaves no ink).
void prepare(const unsigned char* pixels, long index, long variant, unsigned char* out) {
    Raster image{kSide, kSide, std::vector<float>(kPixels)};
    std::transform(pixels, pixels + kPixels, image.pixels.begin(),
                   [](unsigned char v) { return static_cast<float>(v) / 255.0f; });
    Random random(kSeed + static_cast<std::uint32_t>(variant * 1000003 + index));
    if (variant > 0 && random.uniform(0, 1) < 0.3) {
        image = bolder(image, random.uniform(0.3, 0.8));
    }
    Ink ink = horomi::handwriting::testing::writtenDigit(image);
    if (variant > 0) {
        bend(ink, random);
    }
    const std::optional<Raster> raster = rasterise(ink);
    if (!raster) {
        return;
    }
    // The whole ink as one digit, even where a stroke stands apart.
    const DigitImage digit = normaliseDigit(*raster, {0, raster->width, 0, raster->height});
    std::transform(digit.begin(), digit.end(), out, [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: prepare_digits IMAGES FIRST COUNT VARIANTS OUT\n");
        return 2;
    }
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = std::strtol(argv[3], nullptr, 10);
    const long variants = std::strtol(argv[4], nullptr, 10);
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
    if (variants <= 0 || variants > 100) {
        std::fprintf(stderr, "prepare_digits: VARIANTS must be 1..100\n");
        return 2;
    }
    std::vector<unsigned char> out(bytes.size() * static_cast<std::size_t>(variants), 0);
    const long jobs = count * variants;
    const long threads = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (long t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (long job = t; job < jobs; job += threads) {
                const long variant = job / count;
                const long i = job % count;
                prepare(bytes.data() + i * kPixels, first + i, variant, out.data() + job * kPixels);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::ofstream file(argv[5], std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.data()),
                    static_cast<std::streamsize>(out.size()))) {
        std::fprintf(stderr, "prepare_digits: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
