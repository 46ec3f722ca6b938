/*
 * Loads a small fully connected network from bytes and runs it over one pen path. The constructor
 * checks each layer's shape against the one before, and classify() relies on that to index the
 * weights without checks of its own.
 */
#include "handwriting/path_network.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "handwriting/weights_reader.h"

namespace horomi::handwriting {

namespace {

constexpr std::uint32_t kLayers = 2;
constexpr std::uint32_t kMaxPathWidth = 256;

}  // namespace

PathNetwork::PathNetwork(std::span<const std::byte> model) {
    WeightsReader reader(model);
    const std::span<const std::byte> magic = reader.take(4);
    if (std::memcmp(magic.data(), "HRP1", 4) != 0) {
        throw ModelError("not a weights file of the recogniser's path network");
    }
    if (reader.u32() != kLayers) {
        throw ModelError("the path network's weights file has other layers");
    }
    // The first layer reads the whole flattened path; each later one must read exactly as many
    // values as the last gave.
    std::uint32_t previous = kPathPoints * kPathValues;
    for (std::uint32_t l = 0; l < kLayers; ++l) {
        const std::uint32_t out = reader.u32();
        const std::uint32_t in = reader.u32();
        const bool last = l + 1 == kLayers;
        // Tested before the sizes reach quantisedLayer(), so a bad width never decides how much is
        // read.
        if (out == 0 || out > kMaxPathWidth || (last && out != kPathClasses) || in != previous) {
            throw ModelError("a layer of the path network's weights file has another shape");
        }
        previous = out;
        Layer layer{static_cast<int>(out), static_cast<int>(in), {}, {}};
        reader.quantisedLayer(out, in, layer.weights, layer.biases);
        m_layers.push_back(std::move(layer));
    }
    if (!reader.atEnd()) {
        throw ModelError("the path network's weights file is longer than its layers");
    }
}

std::array<float, kPathClasses> PathNetwork::classify(const PenPath& path) const {
    std::vector<float> x(path.begin(), path.end());
    for (std::size_t l = 0; l < m_layers.size(); ++l) {
        const Layer& layer = m_layers[l];
        std::vector<float> out(static_cast<std::size_t>(layer.out));
        for (std::size_t o = 0; o < out.size(); ++o) {
            float sum = layer.biases[o];
            // One row of weights per output: with 64 inputs, output 2 starts at weight 128.
            const float* w = layer.weights.data() + o * x.size();
            for (std::size_t i = 0; i < x.size(); ++i) {
                sum += w[i] * x[i];
            }
            // The last layer skips ReLU, since clipping would make all negative scores tie in
            // softmax.
            out[o] = l + 1 < m_layers.size() ? std::max(sum, 0.0f) : sum;
        }
        x = std::move(out);
    }
    return softmax<kPathClasses>(x);
}

}  // namespace horomi::handwriting
