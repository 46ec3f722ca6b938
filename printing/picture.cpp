#include "picture.h"

#include "jpeg_decoder.h"

namespace horomi {

const Bitmap& Picture::bitmap() const {
    if (!m_bitmap) {
        m_bitmap = decodeJpeg(m_jpeg);
    }
    return *m_bitmap;
}

}  // namespace horomi
