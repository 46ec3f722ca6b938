/*
 * Maps printer settings to the page geometry of the PDF writer, with the overload only replacing
 * the printable size.
 */
#include "platform/page_geometry.h"

#include <QPageLayout>
#include <QPrinter>
#include <QRect>

namespace horomi {

PdfPageGeometry pdfPageGeometry(const QPrinter& settings) {
    const QPageLayout layout = settings.pageLayout();
    const QRect paper = layout.fullRectPoints();
    const int resolution = settings.resolution();
    const QRect area = layout.paintRectPixels(resolution);
    // QRect::right() is left + width - 1, so the far edges are summed instead: left 100 and width
    // 800 give 900.
    return {static_cast<double>(paper.width()),
            static_cast<double>(paper.height()),
            resolution,
            {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}};
}

PdfPageGeometry pdfPageGeometry(const QPrinter& settings, std::int32_t width, std::int32_t height) {
    return withPrintableSize(pdfPageGeometry(settings), width, height);
}

}  // namespace horomi
