/*
 * Hands byte views to Qt with pointer and length together, so neither a text nor a picture needs a
 * terminating zero.
 */
#include "app/qt_glue.h"

#include "assets/embedded_assets.h"

namespace horomi {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QImage embeddedImage(std::string_view name) {
    const auto bytes = assets::find(name);
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()));
}

}  // namespace horomi
