/*
 * Reads a recording of pages back, either as one page's pictures with their places or as a single
 * PDF, by replaying the recording into a PDF writer whose sink keeps the document in memory.
 */
#include "api/recorded_pages.h"

#include <span>
#include <utility>

#include "printing/error.h"
#include "printing/pdf_writer.h"

namespace horomi {
namespace {

class StringSink final : public PdfJobSink {
public:
    void write(std::span<const std::byte> pdf) override {
        // Each write replaces what was held; without a write the document stays empty.
        document.assign(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    }
    std::string document;
};

}  // namespace

std::vector<PageItem> RecordedPages::items(std::size_t page) const {
    if (page >= m_recorder.pageCount()) {
        // Pages count from 0 but the error from 1: page 3 of three reports 4.
        throw Error(Cause::NoSuchPage, {.number = static_cast<std::int64_t>(page) + 1});
    }
    std::vector<PageItem> items;
    for (const PageRecorder::Drawing& drawing : m_recorder.drawingsOf(page)) {
        items.push_back({drawing.picture->id(), drawing.rect});
    }
    return items;
}

std::string pdfOfPages(const PageRecorder& pages, const Paper& paper,
                       const PdfPictureSet& pictures) {
    StringSink sink;
    PdfWriter printer(withPrintableSize(paper.geometry, pages.width(), pages.height()), pictures,
                      sink, PdfDocuments::OnePerCommand);
    pages.replay(printer);
    return std::move(sink.document);
}

}  // namespace horomi
