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
constexpr std::uint32_t kMaxWidth = 256;
// The pixels of each channel that the first fully connected layer reads.
constexpr std::uint32_t kLastPlane = 3 * 3;

// out[o] = bias[o] + sum over i, ky, kx of w * in[i] at (y+ky-p, x+kx-p),
// zero outside; then ReLU. Channels are side x side planes. The input is
// first unfolded into one row of (i, ky, kx) per output pixel, and the
// products are summed four channels by four pixels at a time, so that each
// value read serves four sums.
std::vector<float> convolve(const std::vector<float>& in, int side, int inChannels, int outChannels,
                            int kernel, const std::vector<float>& weights,
                            const std::vector<float>& biases) {
    const auto n = static_cast<std::size_t>(side);
    const auto k = static_cast<std::size_t>(kernel);
    const auto pad = static_cast<std::ptrdiff_t>(k / 2);
    const std::size_t plane = n * n;
    const auto ins = static_cast<std::size_t>(inChannels);
    const auto outs = static_cast<std::size_t>(outChannels);
    const std::size_t rows = ins * k * k;
    std::vector<float> unfolded(plane * rows, 0.0f);
    for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
            float* row = unfolded.data() + (y * n + x) * rows;
            for (std::size_t c = 0; c < ins; ++c) {
                for (std::size_t ky = 0; ky < k; ++ky) {
                    const std::ptrdiff_t sy = static_cast<std::ptrdiff_t>(y + ky) - pad;
                    if (sy < 0 || sy >= side) {
                        continue;
                    }
                    for (std::size_t kx = 0; kx < k; ++kx) {
                        const std::ptrdiff_t sx = static_cast<std::ptrdiff_t>(x + kx) - pad;
                        if (sx >= 0 && sx < side) {
                            row[(c * k + ky) * k + kx] =
                                in[c * plane + static_cast<std::size_t>(sy) * n +
                                   static_cast<std::size_t>(sx)];
                        }
                    }
                }
            }
        }
    }
    const auto dot = [&](std::size_t o, std::size_t i) {
        const float* w = weights.data() + o * rows;
        const float* v = unfolded.data() + i * rows;
        float sum = biases[o];
        for (std::size_t r = 0; r < rows; ++r) {
            sum += w[r] * v[r];
        }
        return sum;
    };
    std::vector<float> out(plane * outs);
    const std::size_t tiledOuts = outs - outs % 4;
    const std::size_t tiledPlane = plane - plane % 4;
    for (std::size_t o = 0; o < tiledOuts; o += 4) {
        const float* w = weights.data() + o * rows;
        for (std::size_t i = 0; i < tiledPlane; i += 4) {
            const float* v = unfolded.data() + i * rows;
            std::array<std::array<float, 4>, 4> sum{};
            for (std::size_t j = 0; j < 4; ++j) {
                sum[j].fill(biases[o + j]);
            }
            for (std::size_t r = 0; r < rows; ++r) {
                const std::array<float, 4> value = {v[r], v[rows + r], v[2 * rows + r],
                                                    v[3 * rows + r]};
                for (std::size_t j = 0; j < 4; ++j) {
                    const float weight = w[j * rows + r];
                    for (std::size_t q = 0; q < 4; ++q) {
                        sum[j][q] += weight * value[q];
                    }
                }
            }
            for (std::size_t j = 0; j < 4; ++j) {
                for (std::size_t q = 0; q < 4; ++q) {
                    out[(o + j) * plane + i + q] = sum[j][q];
                }
            }
        }
        for (std::size_t i = tiledPlane; i < plane; ++i) {
            for (std::size_t j = 0; j < 4; ++j) {
                *(out.data() + (o + j) * plane + i) = dot(o + j, i);
            }
        }
    }
    for (std::size_t o = tiledOuts; o < outs; ++o) {
        for (std::size_t i = 0; i < plane; ++i) {
            *(out.data() + o * plane + i) = dot(o, i);
        }
    }
    for (float& value : out) {
        value = std::max(value, 0.0f);
    }
    return out;
}

// 2x2 max pooling, dropping an odd last row and column.
std::vector<float> pool(const std::vector<float>& in, int side, int channels) {
    const auto n = static_cast<std::size_t>(side);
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
        m_layers.push_back(std::move(layer));
    }
    if (!reader.atEnd()) {
        throw ModelError("the recogniser's weights file is longer than its layers");
    }
}

std::array<float, kClasses> DigitNetwork::classify(const DigitImage& image) const {
    const auto conv = [&](const std::vector<float>& in, int side, std::size_t layer) {
        const Layer& l = m_layers[layer];
        return convolve(in, side, l.in, l.out, l.kernel, l.weights, l.biases);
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
