/*
 * Saves all documents of one command as a single PDF. Drawing calls go to a PdfWriter set to one
 * document per command, whose bytes reach FileSink, the one place that touches the disk.
 */
#include "app/pdf_export.h"

#include <QPageLayout>
#include <QPrinter>
#include <QSaveFile>

#include "printing/error.h"

namespace horomi {

// Keeps the one document of the command: written beside the file and put in
// its place only when whole.
class PdfFileWriter::FileSink final : public PdfJobSink {
public:
    explicit FileSink(const QString& fileName) : m_file(fileName) {}

    void write(std::span<const std::byte> pdf) override {
        // The order matters: a failed open or short write never reaches commit, which alone
        // replaces the target.
        if (!m_file.open(QIODevice::WriteOnly) ||
            m_file.write(reinterpret_cast<const char*>(pdf.data()),
                         static_cast<qint64>(pdf.size())) != static_cast<qint64>(pdf.size()) ||
            !m_file.commit()) {
            throw Error(Cause::PdfNotSaved, {.file = m_file.fileName().toStdString(),
                                             .words = m_file.errorString().toStdString()});
        }
    }

private:
    QSaveFile m_file;
};

// The class declares m_sink before m_pdf, so the writer's reference to it stays valid through
// destruction.
PdfFileWriter::PdfFileWriter(QPrinter& settings, const PdfPageGeometry& geometry,
                             const PdfPictureSet& pictures, const QString& fileName)
    : m_settings(&settings),
      m_sink(std::make_unique<FileSink>(fileName)),
      m_pdf(std::make_unique<PdfWriter>(geometry, pictures, *m_sink, PdfDocuments::OnePerCommand)) {
}

PdfFileWriter::~PdfFileWriter() = default;

// An endDoc that throws counts no sheet.
void PdfFileWriter::endDoc() {
    m_pdf->endDoc();
    sheetDelivered();
}

}  // namespace horomi
