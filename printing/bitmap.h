#pragma once

#include <cstdint>
#include <vector>

namespace horomi {

// A decoded picture: 8-bit RGB, three bytes a pixel, rows top to bottom
// without padding.
struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

}  // namespace horomi
