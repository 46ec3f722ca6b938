#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace horomi {

// A QR code's modules: size x size, row by row from the top left, true for
// a dark module. The quiet zone around it (4 modules) is the drawer's.
struct QrModules {
    std::int32_t size = 0;
    std::int32_t version = 0;  // 1..40
    std::vector<bool> dark;

    bool at(std::int32_t x, std::int32_t y) const {
        return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                    static_cast<std::size_t>(x)];
    }
};

// The QR code of a text: a result's code (resultCode) goes in the
// alphanumeric mode, at error correction level M or higher where the same
// size holds it. Throws std::length_error for a text no QR code holds.
QrModules qrCodeOf(std::string_view text);

}  // namespace horomi
