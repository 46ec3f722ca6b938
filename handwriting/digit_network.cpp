#include "handwriting/digit_network.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "handwriting/weights_reader.h"

namespace horomi::handwriting {

namespace {

struct Shape {
    int out;
    int in;
    int kernel;
};

// The kernel sizes of the network's layers in file order: four
// convolutions, then two fully connected layers, stored as 1x1 kernels (the
// first over the last convolution's channels of 3x3 each). The widths are
// the file's own, each up to kMaxWidth.
constexpr std::array<std::uint32_t, 6> kKernels = {5, 3, 3, 3, 1, 1};
// Bounds the sizes computed from the file: the largest layer it allows is the first fully
// connected one, 256 x (256 * 9) = 589824 weights, which fits an int with room to spare.
constexpr std::uint32_t kMaxWidth = 256;
// The pixels of each channel that the first fully connected layer reads.
constexpr std::uint32_t kLastPlane = 3 * 3;

// A convolution's products are summed for four output channels by
// kPixelBlock pixels at a time: each weight read serves kPixelBlock sums and
// each input value four, and the innermost loop runs over values that lie
// side by side, which the compiler turns into vector instructions.
constexpr std::size_t kOutBlock = 4;
constexpr std::size_t kPixelBlock = 8;

std::size_t blocksOf(std::size_t count, std::size_t block) { return (count + block - 1) / block; }

// A convolution's weights, outs rows of `rows` (in x kernel x kernel), as
// convolve() reads them: kOutBlock rows at a time, their weights for one
// input value side by side, and zeros for rows beyond the last.
std::vector<float> blockedWeights(const std::vector<float>& weights, std::size_t outs,
                                  std::size_t rows) {
    std::vector<float> blocked(blocksOf(outs, kOutBlock) * kOutBlock * rows, 0.0f);
    for (std::size_t o = 0; o < outs; ++o) {
        float* to = blocked.data() + (o / kOutBlock) * rows * kOutBlock + o % kOutBlock;
        for (std::size_t r = 0; r < rows; ++r) {
            to[r * kOutBlock] = weights[o * rows + r];
        }
    }
    return blocked;
}

// out[o] = bias[o] + sum over i, ky, kx of w * in[i] at (y+ky-p, x+kx-p),
// zero outside; then ReLU. Channels are side x side planes; `weights` are
// blockedWeights(), `biases` one for each of their rows. Each sum adds its
// products in the order of (i, ky, kx), as a plain loop would.
std::vector<float> convolve(const std::vector<float>& in, std::size_t side, std::size_t ins,
                            std::size_t outs, std::size_t kernel, const std::vector<float>& weights,
                            const std::vector<float>& biases) {
    const std::size_t n = side;
    const std::size_t k = kernel;
    const std::size_t pad = k / 2;
    const std::size_t plane = n * n;
    const std::size_t rows = ins * k * k;

    // The input inside a border of zeros, so that every kernel position
    // reads a value.
    const std::size_t m = n + 2 * pad;
    std::vector<float> padded(ins * m * m, 0.0f);
    for (std::size_t c = 0; c < ins; ++c) {
        for (std::size_t y = 0; y < n; ++y) {
            const float* from = in.data() + c * plane + y * n;
            std::copy(from, from + n, padded.data() + (c * m + y + pad) * m + pad);
        }
    }
    // The values each output pixel reads, one row of (i, ky, kx) for each
    // block of kPixelBlock pixels, its pixels side by side; the last block
    // is filled up with zeros.
    const std::size_t pixelBlocks = blocksOf(plane, kPixelBlock);
    std::vector<float> unfolded(pixelBlocks * rows * kPixelBlock, 0.0f);
    for (std::size_t p = 0; p < plane; ++p) {
        const float* at = padded.data() + (p / n) * m + p % n;
        float* to = unfolded.data() + (p / kPixelBlock) * rows * kPixelBlock + p % kPixelBlock;
        for (std::size_t c = 0; c < ins; ++c) {
            for (std::size_t ky = 0; ky < k; ++ky) {
                for (std::size_t kx = 0; kx < k; ++kx) {
                    *to = at[(c * m + ky) * m + kx];
                    to += kPixelBlock;
                }
            }
        }
    }

    // The sums of whole blocks, kOutBlock rows of kPixelBlock each, in four
    // arrays of their own so that the compiler keeps them in registers; the
    // channels and pixels the blocks have beyond the layer's are dropped
    // after.
    const std::size_t stride = pixelBlocks * kPixelBlock;
    const std::size_t outBlocks = blocksOf(outs, kOutBlock);
    std::vector<float> sums(outBlocks * kOutBlock * stride);
    for (std::size_t b = 0; b < pixelBlocks; ++b) {
        const float* v = unfolded.data() + b * rows * kPixelBlock;
        for (std::size_t o = 0; o < outBlocks * kOutBlock; o += kOutBlock) {
            const float* w = weights.data() + o * rows;
            std::array<float, kPixelBlock> sum0;
            std::array<float, kPixelBlock> sum1;
            std::array<float, kPixelBlock> sum2;
            std::array<float, kPixelBlock> sum3;
            sum0.fill(biases[o]);
            sum1.fill(biases[o + 1]);
            sum2.fill(biases[o + 2]);
            sum3.fill(biases[o + 3]);
            for (std::size_t r = 0; r < rows; ++r) {
                const float* value = v + r * kPixelBlock;
                const float* weight = w + r * kOutBlock;
                for (std::size_t q = 0; q < kPixelBlock; ++q) {
                    sum0[q] += weight[0] * value[q];
                    sum1[q] += weight[1] * value[q];
                    sum2[q] += weight[2] * value[q];
                    sum3[q] += weight[3] * value[q];
                }
            }
            float* to = sums.data() + o * stride + b * kPixelBlock;
            std::copy(sum0.begin(), sum0.end(), to);
            std::copy(sum1.begin(), sum1.end(), to + stride);
            std::copy(sum2.begin(), sum2.end(), to + 2 * stride);
            std::copy(sum3.begin(), sum3.end(), to + 3 * stride);
        }
    }
    std::vector<float> out(outs * plane);
    for (std::size_t o = 0; o < outs; ++o) {
        for (std::size_t p = 0; p < plane; ++p) {
            out[o * plane + p] = std::max(sums[o * stride + p], 0.0f);
        }
    }
    return out;
}

// 2x2 max pooling, dropping an odd last row and column.
std::vector<float> pool(const std::vector<float>& in, int side, int channels) {
    const auto n = static_cast<std::size_t>(side);
    // For a side of 7 this is 3, so rows and columns 0..5 are read and the last of each is left
    // out.
    const std::size_t half = n / 2;
    std::vector<float> out(static_cast<std::size_t>(channels) * half * half);
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
        const float* plane = in.data() + c * n * n;
        for (std::size_t y = 0; y < half; ++y) {
            for (std::size_t x = 0; x < half; ++x) {
                const float* p = plane + 2 * y * n + 2 * x;
                out[(c * half + y) * half + x] =
                    std::max(std::max(p[0], p[1]), std::max(p[n], p[n + 1]));
            }
        }
    }
    return out;
}

// A fully connected layer: each output is its bias plus the weighted sum of the whole input. The
// weights are read in rows of in.size(), so the input must have exactly the layer's in values.
// Without relu the sums stay signed, as the final scores need.
std::vector<float> connect(const std::vector<float>& in, int outCount,
                           const std::vector<float>& weights, const std::vector<float>& biases,
                           bool relu) {
    std::vector<float> out(static_cast<std::size_t>(outCount));
    const std::size_t inCount = in.size();
    for (std::size_t o = 0; o < out.size(); ++o) {
        float sum = biases[o];
        const float* w = weights.data() + o * inCount;
        for (std::size_t i = 0; i < inCount; ++i) {
            sum += w[i] * in[i];
        }
        out[o] = relu ? std::max(sum, 0.0f) : sum;
    }
    return out;
}

}  // namespace

DigitNetwork::DigitNetwork(std::span<const std::byte> model) {
    WeightsReader reader(model);
    const std::span<const std::byte> magic = reader.take(4);
    if (std::memcmp(magic.data(), "HRD1", 4) != 0) {
        throw ModelError("not a weights file of the recogniser");
    }
    if (reader.u32() != kKernels.size()) {
        throw ModelError("the recogniser's weights file has other layers");
    }
    std::uint32_t previous = 1;  // the channels of the prepared digit
    for (std::size_t l = 0; l < kKernels.size(); ++l) {
        const std::uint32_t out = reader.u32();
        const std::uint32_t in = reader.u32();
        const std::uint32_t kh = reader.u32();
        const std::uint32_t kw = reader.u32();
        const std::uint32_t expectedIn = l == 4 ? previous * kLastPlane : previous;
        const bool last = l + 1 == kKernels.size();
        if (out == 0 || out > kMaxWidth || (last && out != kClasses) || in != expectedIn ||
            kh != kKernels[l] || kw != kh) {
            throw ModelError("a layer of the recogniser's weights file has another shape");
        }
        previous = out;
        const Shape shape{static_cast<int>(out), static_cast<int>(in), static_cast<int>(kh)};
        Layer layer{shape.out, shape.in, shape.kernel, {}, {}};
        const std::size_t perOut = static_cast<std::size_t>(shape.in) *
                                   static_cast<std::size_t>(shape.kernel * shape.kernel);
        reader.quantisedLayer(static_cast<std::size_t>(shape.out), perOut, layer.weights,
                              layer.biases);
        if (shape.kernel > 1) {
            layer.weights = blockedWeights(layer.weights, out, perOut);
            layer.biases.resize(blocksOf(out, kOutBlock) * kOutBlock, 0.0f);
        }
        m_layers.push_back(std::move(layer));
    }
    if (!reader.atEnd()) {
        throw ModelError("the recogniser's weights file is longer than its layers");
    }
}

std::array<float, kClasses> DigitNetwork::classify(const DigitImage& image) const {
    const auto conv = [&](const std::vector<float>& in, std::size_t side, std::size_t layer) {
        const Layer& l = m_layers[layer];
        return convolve(in, side, static_cast<std::size_t>(l.in), static_cast<std::size_t>(l.out),
                        static_cast<std::size_t>(l.kernel), l.weights, l.biases);
    };
    std::vector<float> x(image.begin(), image.end());
    x = pool(conv(x, 28, 0), 28, m_layers[0].out);  // 14 x 14 each
    x = conv(x, 14, 1);
    x = pool(conv(x, 14, 2), 14, m_layers[2].out);  // 7 x 7 each
    x = pool(conv(x, 7, 3), 7, m_layers[3].out);    // 3 x 3 each
    x = connect(x, m_layers[4].out, m_layers[4].weights, m_layers[4].biases, true);
    x = connect(x, m_layers[5].out, m_layers[5].weights, m_layers[5].biases, false);

    return softmax<kClasses>(x);
}

}  // namespace horomi::handwriting
