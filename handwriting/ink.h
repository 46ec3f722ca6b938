#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace horomi::handwriting {

// The ink of one answer area, as the page records it: every point of every
// stroke in the area's own pixels (x to the right, y down), flat.
struct Ink {
    float areaWidth = 0;
    float areaHeight = 0;
    // x0, y0, x1, y1, ... of all strokes one after the other.
    std::vector<float> xy;
    // The number of points of each stroke, in drawing order; they share out
    // xy from its start. Points past the end of xy are ignored.
    std::vector<std::uint32_t> strokeSizes;
};

// Ink drawn into pixels: coverage 0 (paper) .. 1 (ink), row by row.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;  // width * height values

    float at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

}  // namespace horomi::handwriting
