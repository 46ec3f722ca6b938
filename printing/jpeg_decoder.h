#pragma once

#include <cstddef>
#include <span>

#include "printing/bitmap.h"

namespace horomi {

// Decodes a baseline or progressive JPEG into 8-bit RGB with libjpeg.
// Throws Error for data that libjpeg rejects; never crashes on bad input.
Bitmap decodeJpeg(std::span<const std::byte> jpeg);

}  // namespace horomi
