#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "handwriting/digit_network.h"
#include "handwriting/preparation.h"

namespace horomi::handwriting {

// The digits the path network tells apart: 0..9, no "not a digit".
inline constexpr int kPathClasses = 10;

// A small fully connected network over the pen's path (penPath()), of
// tools/recognizer/train_paths.py: it sees which way the pen went, which a
// bitmap cannot show (a 1 whose flag rises to its top, a 7 whose bar runs
// right first). Immutable once loaded.
class PathNetwork {
public:
    // Reads a weights file; throws ModelError when its layout, widths
    // (1..256 each, kPathValues x kPathPoints first, ten classes last) or
    // size are not the network's.
    explicit PathNetwork(std::span<const std::byte> model);

    // The probability of each digit for one path.
    std::array<float, kPathClasses> classify(const PenPath& path) const;

private:
    struct Layer {
        int out = 0;
        int in = 0;
        std::vector<float> weights;  // out x in
        std::vector<float> biases;   // out
    };
    std::vector<Layer> m_layers;
};

// The path network compiled into the program (handwriting/model/paths.hrp).
std::span<const std::byte> embeddedPathModel();

}  // namespace horomi::handwriting
