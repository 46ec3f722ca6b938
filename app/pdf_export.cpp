#include "app/pdf_export.h"

#include <QPageLayout>
#include <QPrinter>
#include <QSaveFile>

#include "platform/qt_printer.h"
#include "printing/error.h"

namespace horomi {
namespace {

// Keeps the one document of the command.
class FileSink final : public PdfJobSink {
public:
    explicit FileSink(const QString& fileName) : m_file(fileName) {}

    void write(std::span<const std::byte> pdf) override {
        if (!m_file.open(QIODevice::WriteOnly) ||
            m_file.write(reinterpret_cast<const char*>(pdf.data()), static_cast<qint64>(pdf.size())) !=
                static_cast<qint64>(pdf.size()) ||
            !m_file.commit()) {
            throw Error("PDF を保存できません: " + m_file.fileName().toStdString() + " (" +
                        m_file.errorString().toStdString() + ")");
        }
    }

private:
    QSaveFile m_file;
};

}  // namespace

PdfPageGeometry pdfGeometryOf(const QPrinter& settings, std::int32_t width, std::int32_t height) {
    PdfPageGeometry geometry = pdfPageGeometry(settings);
    geometry.printableArea.right = geometry.printableArea.left + width;
    geometry.printableArea.bottom = geometry.printableArea.top + height;
    return geometry;
}

void writePdf(const PageRecorder& pages, const PdfPageGeometry& geometry,
              const PdfPictureSet& pictures, const QString& fileName) {
    FileSink sink(fileName);
    PdfPrinter printer(geometry, pictures, sink, PdfDocuments::OnePerCommand);
    pages.replay(printer);
}

}  // namespace horomi
