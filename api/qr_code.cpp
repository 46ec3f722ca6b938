#include "api/qr_code.h"

#include <stdexcept>
#include <string>

#include "qrcodegen/qrcodegen.hpp"

namespace horomi {

QrModules qrCodeOf(std::string_view text) {
    using qrcodegen::QrCode;
    const std::string copy(text);
    // makeSegments takes the alphanumeric mode for a code's letters.
    const QrCode qr = QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(copy.c_str()),
                                             QrCode::Ecc::MEDIUM, 1, 40, -1, true);
    QrModules modules;
    modules.size = qr.getSize();
    modules.version = qr.getVersion();
    modules.dark.reserve(static_cast<std::size_t>(modules.size) *
                         static_cast<std::size_t>(modules.size));
    for (std::int32_t y = 0; y < modules.size; ++y) {
        for (std::int32_t x = 0; x < modules.size; ++x) {
            modules.dark.push_back(qr.getModule(x, y));
        }
    }
    return modules;
}

}  // namespace horomi
