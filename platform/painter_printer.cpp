/*
 * Drives one QPainter over a QPrinter, with the painter's active state as the record of whether a
 * job is open: beginDoc() starts it, stretchDraw() and endDoc() throw without it, and abortDoc()
 * then does nothing. Pictures are converted on their first draw and reused from then on.
 */
#include "platform/painter_printer.h"

#include <QPrinter>
#include <QRect>

#include "printing/error.h"

namespace horomi {

QImage qimageOf(const Picture& picture) {
    const Bitmap& bitmap = picture.bitmap();
    // This QImage only borrows the bitmap's bytes; copy() gives the result its own. The stride is
    // passed because rows are packed: at width 5 a row takes 15 bytes, where QImage would assume
    // 16.
    return QImage(bitmap.rgb.data(), bitmap.width, bitmap.height,
                  static_cast<qsizetype>(bitmap.width) * 3, QImage::Format_RGB888)
        .copy();
}

PainterPrinter::PainterPrinter(QPrinter& printer, std::function<void()> delivered)
    : m_printer(printer), m_delivered(std::move(delivered)) {}

std::int32_t PainterPrinter::pageHeight() {
    return m_printer.pageRect(QPrinter::DevicePixel).toRect().height();
}

std::int32_t PainterPrinter::pageWidth() {
    return m_printer.pageRect(QPrinter::DevicePixel).toRect().width();
}

void PainterPrinter::beginDoc() {
    if (m_painter.isActive()) {
        throw Error(Cause::JobAlreadyOpen);
    }
    if (!m_painter.begin(&m_printer)) {
        throw Error(Cause::JobNotStarted);
    }
}

void PainterPrinter::stretchDraw(const Rect& rect, const Picture& picture) {
    if (!m_painter.isActive()) {
        throw Error(Cause::JobNotOpen);
    }
    if (rect.width() > 0 && rect.height() > 0) {
        // QRect's two-corner form would include the right and bottom edges.
        m_painter.drawImage(QRect(rect.left, rect.top, rect.width(), rect.height()),
                            imageOf(picture));
    }
}

void PainterPrinter::endDoc() {
    if (!m_painter.isActive()) {
        throw Error(Cause::JobNotOpen);
    }
    if (!m_painter.end()) {
        throw Error(Cause::JobNotSent);
    }
    if (m_delivered) {
        m_delivered();
    }
}

void PainterPrinter::abortDoc() noexcept {
    if (m_painter.isActive()) {
        // abort() comes first, as end() alone would finish the job and send it.
        m_printer.abort();
        m_painter.end();
    }
}

const QImage& PainterPrinter::imageOf(const Picture& picture) {
    const std::optional<std::size_t> index = sheetPictureIndex(picture.id());
    if (!index) {
        throw Error(Cause::UnknownPicture);
    }
    // Kept across jobs, so one id must stand for the same pixels as long as this printer lives.
    QImage& image = m_images[*index];
    if (image.isNull()) {
        image = qimageOf(picture);
    }
    return image;
}

}  // namespace horomi
