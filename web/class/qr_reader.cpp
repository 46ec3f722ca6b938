// The QR code reader of the teacher's module: the text of the first QR
// code found in a picture (a camera frame or a photo), nothing else. What
// the text means is the core's to judge (readResultCode); here it is only
// found.

#include <cstdint>
#include <string>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "DecodeHints.h"
#include "HybridBinarizer.h"
#include "ImageView.h"
#include "Result.h"
#include "qrcode/QRReader.h"
#include "web/core/values.h"

namespace horomi {
namespace {

// The largest picture read, in pixels a side: a photo larger than this is
// scaled down by the page before it comes here.
constexpr int kLargestSide = 4096;

// The text of the first QR code in an RGBA picture of width x height pixels
// (a canvas's ImageData), or "" when there is none or the picture is not
// one: a size out of range, or fewer bytes than the size says.

std::string readQrCode(const Shaped<"Uint8ClampedArray | Uint8Array">& rgba, int width,
                       int height) {
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        return {};
    }
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba["length"].as<double>() != static_cast<double>(bytes)) {
        return {};
    }
    std::vector<std::uint8_t> pixels(bytes);
    emscripten::val view(emscripten::typed_memory_view(bytes, pixels.data()));
    view.call<void>("set", rgba);
    // Its luminance, as the reader's binarizer takes it (ITU-R BT.601).
    std::vector<std::uint8_t> light(bytes / 4);
    for (std::size_t i = 0; i < light.size(); ++i) {
        const unsigned r = pixels[4 * i], g = pixels[4 * i + 1], b = pixels[4 * i + 2];
        light[i] = static_cast<std::uint8_t>((306 * r + 601 * g + 117 * b + 512) >> 10);
    }
    const ZXing::ImageView image(light.data(), width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // The QR reader alone: the library's reader of every format would bring
    // them all into the module, four times its size.
    const ZXing::QRCode::Reader reader(hints);
    const ZXing::Result result = reader.decode(ZXing::HybridBinarizer(image));
    if (!result.isValid()) {
        return {};
    }
    return result.text();
}

}  // namespace

EMSCRIPTEN_BINDINGS(horomi_qr_reader) { emscripten::function("readQrCode", &readQrCode); }

}  // namespace horomi
