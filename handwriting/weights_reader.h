/*
 * Turns the raw bytes of a weights file into the floats a network computes with. Each read passes
 * through take, which alone checks the bound and moves the position on, so a caller must ask for
 * the parts in the order the file holds them. The bytes are borrowed: the caller's buffer has to
 * outlive the reader and the spans it hands out.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "handwriting/digit_network.h"

namespace horomi::handwriting {

// Reads a weights file from its start: little-endian words, each read
// checked against the bytes left.
class WeightsReader {
public:
    explicit WeightsReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    std::span<const std::byte> take(std::size_t size) {
        // m_at never passes the size, so this subtraction cannot wrap, while m_at + size could for
        // a huge size.
        if (size > m_bytes.size() - m_at) {
            throw ModelError("the recogniser's weights file is cut short");
        }
        const std::span<const std::byte> part = m_bytes.subspan(m_at, size);
        m_at += size;
        return part;
    }
    std::uint32_t u32() {
        const std::span<const std::byte> b = take(4);
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    float f32() {
        const std::uint32_t bits = u32();
        float value = 0;
        // Copies the bit pattern: 0x3F800000 becomes 1.0, where a cast would give 1065353216.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

    // One layer of `out` rows of `perOut` weights: out float32 scales, out
    // float32 biases, then the weights as int8 (weight = scale * int8).
    void quantisedLayer(std::size_t out, std::size_t perOut, std::vector<float>& weights,
                        std::vector<float>& biases) {
        std::vector<float> scales(out);
        for (float& scale : scales) {
            scale = f32();
        }
        biases.resize(out);
        for (float& bias : biases) {
            bias = f32();
        }
        const std::span<const std::byte> quantised = take(out * perOut);
        weights.resize(quantised.size());
        for (std::size_t i = 0; i < quantised.size(); ++i) {
            const auto q = static_cast<std::int8_t>(static_cast<std::uint8_t>(quantised[i]));
            // One scale serves a whole row: with perOut 3, weights 0 to 2 take scales[0] and
            // weight 3 takes scales[1].
            weights[i] = scales[i / perOut] * static_cast<float>(q);
        }
        // Comes after the outputs are filled, so they already hold the rejected layer when this
        // throws.
        const auto finite = [](float v) { return std::isfinite(v); };
        if (!std::all_of(scales.begin(), scales.end(), finite) ||
            !std::all_of(biases.begin(), biases.end(), finite)) {
            throw ModelError("the recogniser's weights file holds a value that is not a number");
        }
    }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_at = 0;
};

}  // namespace horomi::handwriting
