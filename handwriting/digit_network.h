#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

#include "handwriting/preparation.h"

namespace horomi::handwriting {

// A weights file that is not one of the recogniser's network.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The classes the network tells apart: the digits 0..9 and kNotADigit.
inline constexpr int kClasses = 11;
inline constexpr int kNotADigit = 10;

// The small convolutional network of tools/recognizer/train.py, run in
// plain loops: four 3x3/5x5 convolutions with ReLU and 2x2 max pooling, then
// two fully connected layers, as wide as the weights file says. Immutable
// once loaded.
class DigitNetwork {
public:
    // Reads a weights file; throws ModelError when its layout, kernels,
    // widths (1..256 each, eleven classes last, each layer reading what the
    // one before gives) or size are not the network's.
    explicit DigitNetwork(std::span<const std::byte> model);

    // The probability of each class for one prepared digit.
    std::array<float, kClasses> classify(const DigitImage& image) const;

private:
    struct Layer {
        int out = 0;
        int in = 0;
        int kernel = 0;
        // out x in x kernel x kernel; a convolution's blocked for its loops
        std::vector<float> weights;
        std::vector<float> biases;  // out, a convolution's filled up to its blocks
    };
    std::vector<Layer> m_layers;
};

// The probabilities of a network's last layer: e^x over the sum, from the
// largest x down, so that no exponent overflows. REQUIRES: N == x.size().
template <std::size_t N>
std::array<float, N> softmax(std::span<const float> x) {
    std::array<float, N> p{};
    float peak = x[0];
    for (const float v : x) {
        peak = std::max(peak, v);
    }
    float total = 0;
    for (std::size_t i = 0; i < N; ++i) {
        p[i] = std::exp(x[i] - peak);
        total += p[i];
    }
    for (float& v : p) {
        v /= total;
    }
    return p;
}

// The network compiled into the program (handwriting/model/digits.hrd).
std::span<const std::byte> embeddedModel();

}  // namespace horomi::handwriting
