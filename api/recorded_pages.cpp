#include "api/recorded_pages.h"

#include <span>

#include "printing/error.h"
#include "printing/pdf_printer.h"

namespace horomi {
namespace {

// Keeps what one page draws instead of drawing it.
class ItemCollector final : public Printer {
public:
    ItemCollector(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

    std::int32_t pageHeight() override { return m_height; }
    std::int32_t pageWidth() override { return m_width; }
    void beginDoc() override { items.clear(); }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        items.push_back({picture.id(), rect});
    }
    void endDoc() override {}
    void abortDoc() noexcept override {}

    std::vector<PageItem> items;

private:
    std::int32_t m_width;
    std::int32_t m_height;
};

class StringSink final : public PdfJobSink {
public:
    void write(std::span<const std::byte> pdf) override {
        document.assign(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    }
    std::string document;
};

}  // namespace

std::string_view pictureName(PictureId id) {
    switch (id) {
        case PictureId::Digit1:
            return "Digit1";
        case PictureId::Digit2:
            return "Digit2";
        case PictureId::Digit3:
            return "Digit3";
        case PictureId::Digit4:
            return "Digit4";
        case PictureId::Digit5:
            return "Digit5";
        case PictureId::Digit6:
            return "Digit6";
        case PictureId::Digit7:
            return "Digit7";
        case PictureId::Digit8:
            return "Digit8";
        case PictureId::Digit9:
            return "Digit9";
        case PictureId::Digit0:
            return "Digit0";
        case PictureId::Plus:
            return "Plus";
        case PictureId::Minus:
            return "Minus";
        case PictureId::Equals:
            return "Equals";
        case PictureId::OpenParen:
            return "OpenParen";
        case PictureId::CloseParen:
            return "CloseParen";
        case PictureId::NameLabel:
            return "NameLabel";
        case PictureId::AnswerLabel:
            return "AnswerLabel";
    }
    return "";
}

std::vector<PageItem> RecordedPages::items(std::size_t page) const {
    if (page >= m_recorder.pageCount()) {
        throw Error("ページ " + std::to_string(page + 1) + " はありません");
    }
    ItemCollector collector(m_recorder.width(), m_recorder.height());
    collector.beginDoc();
    m_recorder.drawPage(page, collector);
    return std::move(collector.items);
}

PdfPageGeometry pageGeometryFor(const Paper& paper, std::int32_t width, std::int32_t height) {
    PdfPageGeometry geometry = paper.geometry;
    geometry.printableArea.right = geometry.printableArea.left + width;
    geometry.printableArea.bottom = geometry.printableArea.top + height;
    return geometry;
}

std::string pdfOfPages(const PageRecorder& pages, const Paper& paper,
                       const PdfPictureSet& pictures) {
    StringSink sink;
    PdfPrinter printer(pageGeometryFor(paper, pages.width(), pages.height()), pictures, sink,
                       PdfDocuments::OnePerCommand);
    pages.replay(printer);
    return std::move(sink.document);
}

}  // namespace horomi
