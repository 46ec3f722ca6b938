#pragma once

#include <QByteArray>
#include <QImage>

namespace horomi::glyphs {

// A baseline JFIF JPEG, 8 bits a sample, three components (YCbCr) with no
// chroma subsampling, even for a picture that is all greys.
QByteArray encodeJpeg(const QImage& image, int quality);

}  // namespace horomi::glyphs
