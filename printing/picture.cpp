#include "printing/picture.h"

#include "printing/jpeg_decoder.h"

namespace horomi {

const Bitmap& Picture::bitmap() const {
    if (const Bitmap* decoded = m_decoded.load(std::memory_order_acquire)) {
        return *decoded;
    }
    const std::lock_guard<std::mutex> lock(m_decoding);
    if (!m_bitmap) {
        m_bitmap = decodeJpeg(m_jpeg);  // a throw leaves it undecoded, to be tried again
        m_decoded.store(&*m_bitmap, std::memory_order_release);
    }
    return *m_bitmap;
}

}  // namespace horomi
