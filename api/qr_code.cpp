#include "api/qr_code.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "qrcodegen/qrcodegen.h"

namespace horomi {

// The QR encoder's C interface: the same codes as its C++ one, without the
// string streams that one builds its error text with, which would bring the
// whole of the standard library's locales into the browser edition's module.
QrModules qrCodeOf(std::string_view text) {
    const std::string copy(text);
    std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> work{};
    std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> code{};
    // The encoder takes the alphanumeric mode for a code's letters.
    if (!qrcodegen_encodeText(copy.c_str(), work.data(), code.data(), qrcodegen_Ecc_MEDIUM,
                              qrcodegen_VERSION_MIN, qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO,
                              true)) {
        throw std::length_error("no QR code holds a text of " + std::to_string(text.size()) +
                                " characters");
    }
    QrModules modules;
    modules.size = qrcodegen_getSize(code.data());
    modules.version = (modules.size - 17) / 4;
    modules.dark.reserve(static_cast<std::size_t>(modules.size) *
                         static_cast<std::size_t>(modules.size));
    for (std::int32_t y = 0; y < modules.size; ++y) {
        for (std::int32_t x = 0; x < modules.size; ++x) {
            modules.dark.push_back(qrcodegen_getModule(code.data(), x, y));
        }
    }
    return modules;
}

}  // namespace horomi
