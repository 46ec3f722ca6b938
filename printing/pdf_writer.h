#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "printing/pdf_pictures.h"
#include "printing/printer.h"

namespace horomi {

// The page a PdfWriter draws on.
struct PdfPageGeometry {
    // The paper in PDF points (1/72 inch), as it lies: a landscape sheet is
    // wider than tall. It becomes the page's MediaBox.
    double paperWidth = 0;
    double paperHeight = 0;
    // Device pixels per inch.
    std::int32_t resolution = 0;
    // The printable area in device pixels, measured from the paper's top-left
    // corner: left/top are the margins, its width and height are what
    // pageWidth()/pageHeight() report.
    Rect printableArea;
};

// The geometry with its printable area keeping its corner and taking
// width x height: the page of sheets laid out for another printer.
inline PdfPageGeometry withPrintableSize(PdfPageGeometry geometry, std::int32_t width,
                                         std::int32_t height) {
    geometry.printableArea.right = geometry.printableArea.left + width;
    geometry.printableArea.bottom = geometry.printableArea.top + height;
    return geometry;
}

// Where finished documents go: a file, a print server's job, a test's buffer.
class PdfJobSink {
public:
    virtual ~PdfJobSink() = default;
    // A command is starting (see Printer::beginCommand).
    virtual void beginCommand() {}
    // One finished one-page PDF. The bytes are valid only during the call.
    // May throw Error when the document cannot be delivered.
    virtual void write(std::span<const std::byte> pdf) = 0;
};

// How a PdfWriter groups its pages into documents.
enum class PdfDocuments {
    OnePerJob,      // each job is a one-page document, handed on at endDoc
    OnePerCommand,  // the jobs of a command are the pages of one document,
                    // handed on at endCommand (nothing when it had no job)
};

// The Printer that writes each job as a one-page PDF document (or each
// command as a document of a page per job) and hands it to a sink. Device pixel (x, y) of the
// printable area lands where a PDF QPrinter of the same paper, margins and resolution would put it:
//   x_pt = (left + x) * 72 / resolution
//   y_pt = paperHeight - (top + y) * 72 / resolution
// Pictures come pre-encoded from the shared PdfPictureSet; a document
// carries each picture its page draws once, and no other. The document
// buffers are kept from job to job. Not thread-safe: one writer per thread,
// any number of them sharing one PdfPictureSet.
class PdfWriter final : public Printer {
public:
    // Throws Error for a geometry without paper, resolution or printable area.
    // pictures and sink must outlive the writer.
    PdfWriter(const PdfPageGeometry& geometry, const PdfPictureSet& pictures, PdfJobSink& sink,
              PdfDocuments documents = PdfDocuments::OnePerJob);
    ~PdfWriter() override;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    std::int32_t pageHeight() override;
    std::int32_t pageWidth() override;
    void beginCommand(std::int32_t plannedSheets) override;
    void beginDoc() override;
    void stretchDraw(const Rect& rect, const Picture& picture) override;
    // Writes the document and passes it to the sink; the job is closed
    // whether or not the sink throws. With OnePerCommand the page is kept for
    // endCommand.
    void endDoc() override;
    void abortDoc() noexcept override;
    // With OnePerCommand: writes the command's pages as one document and
    // passes it to the sink.
    void endCommand() override;

private:
    struct Deflater;

    // The document of the pages so far, in m_document: the header, catalog
    // and page tree, then the pages, the pictures they draw and the
    // cross-reference table.
    void writeDocument();
    void beginObject();  // notes where the next object starts, writes "N 0 obj"
    void writeHeader();
    std::string pageResources() const;
    void writePages();
    void writeImages();
    void writeXref();

    PdfPageGeometry m_geometry;
    const PdfPictureSet& m_pictures;
    PdfJobSink& m_sink;
    PdfDocuments m_documents;
    std::unique_ptr<Deflater> m_deflater;
    bool m_open = false;
    std::string m_content;             // the open page's drawing operators
    std::vector<std::string> m_pages;  // the document's pages, deflated
    std::size_t m_pageCount = 0;       // of m_pages, the ones in use
    std::string m_document;
    std::vector<std::size_t> m_offsets;  // of m_document's objects, object 1 first
    std::array<const PdfImage*, kSheetPictureCount> m_used{};  // by the document's pages
    std::array<const PdfImage*, kSheetPictureCount> m_usedOnPage{};
};

}  // namespace horomi
