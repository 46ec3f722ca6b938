// The ink network's sums against the network written out in the plainest
// loops, for widths that its blocked loops divide evenly and widths they do
// not: a channel or pixel lost or read twice at the end of a block shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "handwriting/digit_network.h"

namespace horomi::handwriting {
namespace {

// One layer of a weights file: weight = scale[o] * q, q an int8.
struct PlainLayer {
    std::size_t out;
    std::size_t in;
    std::size_t kernel;
    // One scale for each output, shared by all of that output's weights; the biases below are
    // counted the same way.
    std::vector<float> scales;
    std::vector<float> biases;
    std::vector<std::int8_t> q;  // out x in x kernel x kernel

    // `r` runs through one output's weights by input channel, then kernel row, then kernel column.
    // With 16 inputs and a kernel of 3 an output has 144 weights, so weight(2, 5) is scales[2] *
    // q[293].
    float weight(std::size_t o, std::size_t r) const {
        return scales[o] * static_cast<float>(q[o * in * kernel * kernel + r]);
    }
};

// Layers of {out, in, kernel} with weights drawn at random, each layer's
// sums of about the size of its inputs.
std::vector<PlainLayer> randomLayers(const std::vector<std::array<std::size_t, 3>>& shapes,
                                     std::mt19937& random) {
    std::uniform_int_distribution<int> q(-127, 127);
    std::uniform_real_distribution<float> bias(-0.1f, 0.1f);
    std::vector<PlainLayer> layers;
    for (const auto& [out, in, kernel] : shapes) {
        const std::size_t perOut = in * kernel * kernel;
        PlainLayer layer{out, in, kernel, {}, {}, {}};
        // The largest weight comes to 2 / sqrt(perOut), 0.4 for the 25 weights of a 5 x 5 kernel
        // on one channel. Sums then neither swell nor fade from layer to layer, which would leave
        // softmax one certain class or nothing to tell apart.
        layer.scales.assign(out, 2.0f / (127.0f * std::sqrt(static_cast<float>(perOut))));
        for (std::size_t o = 0; o < out; ++o) {
            layer.biases.push_back(bias(random));
        }
        for (std::size_t i = 0; i < out * perOut; ++i) {
            layer.q.push_back(static_cast<std::int8_t>(q(random)));
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

// Lays the layers out as DigitNetwork reads them: four magic bytes, the layer count, then for each
// layer its four shape fields, its scales, its biases and its int8 weights, with no padding
// between.
std::vector<std::byte> weightsFile(const std::vector<PlainLayer>& layers) {
    std::vector<std::byte> bytes;
    const auto u32 = [&](std::uint32_t v) {
        // Lowest byte first, whatever the machine's own order: 576 goes out as 40 02 00 00 in hex.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::byte>((v >> shift) & 0xffu));
        }
    };
    const auto f32 = [&](float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    };
    for (const char c : {'H', 'R', 'D', '1'}) {
        bytes.push_back(static_cast<std::byte>(c));
    }
    u32(static_cast<std::uint32_t>(layers.size()));
    for (const PlainLayer& layer : layers) {
        for (const std::size_t v : {layer.out, layer.in, layer.kernel, layer.kernel}) {
            u32(static_cast<std::uint32_t>(v));
        }
        std::for_each(layer.scales.begin(), layer.scales.end(), f32);
        std::for_each(layer.biases.begin(), layer.biases.end(), f32);
        for (const std::int8_t v : layer.q) {
            // A negative weight keeps its two's complement byte: -1 is written as 0xff.
            bytes.push_back(static_cast<std::byte>(static_cast<std::uint8_t>(v)));
        }
    }
    return bytes;
}

// side x side planes in, side x side planes out: zero outside, then ReLU.
std::vector<float> plainConvolution(const std::vector<float>& in, std::size_t side,
                                    const PlainLayer& layer) {
    // Signed, because the positions below go negative at the top and left edges; in std::size_t
    // they would wrap round to huge values.
    const auto n = static_cast<std::ptrdiff_t>(side);
    const auto k = static_cast<std::ptrdiff_t>(layer.kernel);
    std::vector<float> out;
    for (std::size_t o = 0; o < layer.out; ++o) {
        for (std::ptrdiff_t y = 0; y < n; ++y) {
            for (std::ptrdiff_t x = 0; x < n; ++x) {
                float sum = layer.biases[o];
                // Not reset between input channels: it must step once for every kernel cell, even
                // one that falls outside the plane, or the later weights would meet the wrong
                // pixels.
                std::size_t r = 0;
                for (std::size_t c = 0; c < layer.in; ++c) {
                    for (std::ptrdiff_t ky = 0; ky < k; ++ky) {
                        for (std::ptrdiff_t kx = 0; kx < k; ++kx, ++r) {
                            // Centres the kernel on (x, y). With a kernel of 5, row 0 reads from
                            // row -2 to row 2, and the two rows outside add nothing.
                            const std::ptrdiff_t sy = y + ky - k / 2;
                            const std::ptrdiff_t sx = x + kx - k / 2;
                            if (sy >= 0 && sy < n && sx >= 0 && sx < n) {
                                sum += layer.weight(o, r) *
                                       in[c * side * side + static_cast<std::size_t>(sy * n + sx)];
                            }
                        }
                    }
                }
                out.push_back(std::max(sum, 0.0f));
            }
        }
    }
    return out;
}

// The largest of each 2 x 2 block, plane by plane. An odd side loses its last row and column: from
// 7, y takes 0, 2 and 4, which leaves 3 x 3.
std::vector<float> plainPooling(const std::vector<float>& in, std::size_t side) {
    std::vector<float> out;
    for (std::size_t c = 0; c < in.size() / (side * side); ++c) {
        for (std::size_t y = 0; y + 1 < side; y += 2) {
            for (std::size_t x = 0; x + 1 < side; x += 2) {
                const float* p = in.data() + c * side * side + y * side + x;
                out.push_back(std::max({p[0], p[1], p[side], p[side + 1]}));
            }
        }
    }
    return out;
}

// Needs in.size() to equal layer.in, with a kernel of 1; a longer input would run on into the next
// output's weights. Planes arrive flattened in the order the pooling pushed them, channel by
// channel.
std::vector<float> plainConnection(const std::vector<float>& in, const PlainLayer& layer,
                                   bool relu) {
    std::vector<float> out;
    for (std::size_t o = 0; o < layer.out; ++o) {
        float sum = layer.biases[o];
        for (std::size_t i = 0; i < in.size(); ++i) {
            sum += layer.weight(o, i) * in[i];
        }
        out.push_back(relu ? std::max(sum, 0.0f) : sum);
    }
    return out;
}

// Takes six layers, four convolutions and two connections. The side goes 28, 14, 7, 3, with no
// pooling after the second convolution, so the first connection reads 9 values a channel: 576 for
// 64 channels. The last layer skips ReLU, so negative scores reach softmax as they are.
std::array<float, kClasses> plainNetwork(const std::vector<PlainLayer>& layers,
                                         const DigitImage& image) {
    std::vector<float> x(image.begin(), image.end());
    x = plainPooling(plainConvolution(x, 28, layers[0]), 28);
    x = plainConvolution(x, 14, layers[1]);
    x = plainPooling(plainConvolution(x, 14, layers[2]), 14);
    x = plainPooling(plainConvolution(x, 7, layers[3]), 7);
    x = plainConnection(x, layers[4], true);
    x = plainConnection(x, layers[5], false);
    return softmax<kClasses>(x);
}

struct WidthCase {
    const char* name;
    // {out, in, kernel} for each layer. Each `in` must be the `out` before it, except the fifth,
    // which is nine times the fourth's `out`: 81 after 9 channels.
    std::vector<std::array<std::size_t, 3>> shapes;
};

TEST(DigitNetwork, SumsAsThePlainLoopsDo) {
    const WidthCase cases[] = {
        {"the trainer's widths",
         {{16, 1, 5}, {32, 16, 3}, {32, 32, 3}, {64, 32, 3}, {64, 576, 1}, {11, 64, 1}}},
        {"widths no block divides",
         {{5, 1, 5}, {7, 5, 3}, {6, 7, 3}, {9, 6, 3}, {13, 81, 1}, {11, 13, 1}}},
        {"one channel each", {{1, 1, 5}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 9, 1}, {11, 1, 1}}},
    };
    // A fixed seed, so that a failure comes back on the next run. All cases draw from this one
    // generator in turn, so adding or moving a case changes the weights and images of those after
    // it.
    std::mt19937 random(20270104);
    std::uniform_real_distribution<float> coverage(0.0f, 1.0f);
    for (const WidthCase& c : cases) {
        const std::vector<PlainLayer> layers = randomLayers(c.shapes, random);
        const std::vector<std::byte> file = weightsFile(layers);
        const DigitNetwork network(file);
        // Ink everywhere, and ink only in the last rows' last columns, where
        // the last block of pixels ends.
        for (int trial = 0; trial < 3; ++trial) {
            DigitImage image{};
            for (std::size_t i = 0; i < image.size(); ++i) {
                // Rows and columns 22 to 27, 36 pixels in all. Only trial 0 blanks the rest;
                // trials 1 and 2 draw every pixel.
                const bool corner = i / kDigitSide >= 22 && i % kDigitSide >= 22;
                image[i] = trial == 0 && !corner ? 0.0f : coverage(random);
            }
            const std::array<float, kClasses> expected = plainNetwork(layers, image);
            const std::array<float, kClasses> got = network.classify(image);
            for (std::size_t k = 0; k < kClasses; ++k) {
                // The two sides may add in different orders and so round differently. The relative
                // part allows for that, 5e-6 at a probability of 0.5, and the fixed 1e-6 keeps the
                // bound from vanishing for classes near zero.
                EXPECT_NEAR(got[k], expected[k], 1e-6f + 1e-5f * expected[k])
                    << c.name << ", image " << trial << ", class " << k;
            }
        }
    }
}

}  // namespace
}  // namespace horomi::handwriting
