#pragma once

#include <array>
#include <functional>

#include <QImage>
#include <QPainter>

#include "printing/picture.h"
#include "printing/printer.h"

class QPrinter;

namespace horomi {

// A picture as Qt draws it: decoded, in an image of its own.
QImage qimageOf(const Picture& picture);

// Sheets painted by Qt's own engine onto a QPrinter, one job per beginDoc and
// endDoc, each picture drawn from one QImage a job so that the engine keeps
// it once. The path of the Windows spooler, and the reference our PDF writer
// is held against. delivered is called when a job has ended well.
class PainterPrinter final : public Printer {
public:
    explicit PainterPrinter(QPrinter& printer, std::function<void()> delivered = {});
    PainterPrinter(const PainterPrinter&) = delete;
    PainterPrinter& operator=(const PainterPrinter&) = delete;

    std::int32_t pageHeight() override;
    std::int32_t pageWidth() override;
    void beginDoc() override;
    void stretchDraw(const Rect& rect, const Picture& picture) override;
    void endDoc() override;
    void abortDoc() noexcept override;

private:
    const QImage& imageOf(const Picture& picture);

    QPrinter& m_printer;
    std::function<void()> m_delivered;
    QPainter m_painter;
    std::array<QImage, kSheetPictureCount> m_images;
};

}  // namespace horomi
