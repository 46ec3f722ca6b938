#pragma once

#include <memory>

#include <QString>

#include "platform/page_geometry.h"
#include "platform/sheet_printer.h"
#include "printing/pdf_writer.h"

class QPrinter;

namespace horomi {

// Writes the jobs of one command into one PDF file of as many pages, from
// the pictures encoded once, as a print run's printer: each page counts as
// a sheet done when it is drawn. The file appears only once the whole
// document is written (endCommand); a run that is cancelled or fails before
// leaves no file, and a file that was there before is left as it was.
// Throws Error when the file cannot be written. settings is only handed on.
class PdfFileWriter final : public SheetPrinter {
public:
    PdfFileWriter(QPrinter& settings, const PdfPageGeometry& geometry,
                  const PdfPictureSet& pictures, const QString& fileName);
    ~PdfFileWriter() override;
    PdfFileWriter(const PdfFileWriter&) = delete;
    PdfFileWriter& operator=(const PdfFileWriter&) = delete;

    QPrinter& settings() override { return *m_settings; }
    bool deliversSheetBySheet() const override { return false; }

    std::int32_t pageHeight() override { return m_pdf->pageHeight(); }
    std::int32_t pageWidth() override { return m_pdf->pageWidth(); }
    void beginCommand(std::int32_t plannedSheets) override { m_pdf->beginCommand(plannedSheets); }
    void beginDoc() override { m_pdf->beginDoc(); }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        m_pdf->stretchDraw(rect, picture);
    }
    void endDoc() override;
    void abortDoc() noexcept override { m_pdf->abortDoc(); }
    void endCommand() override { m_pdf->endCommand(); }

private:
    class FileSink;

    QPrinter* m_settings;
    std::unique_ptr<FileSink> m_sink;
    std::unique_ptr<PdfWriter> m_pdf;
};

}  // namespace horomi
