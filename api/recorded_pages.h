#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/papers.h"
#include "printing/page_recorder.h"
#include "printing/pdf_pictures.h"
#include "printing/picture.h"
#include "printing/printer.h"

namespace horomi {

// One picture of a page: which, and where in device pixels of the printable
// area (the paper's resolution).
struct PageItem {
    PictureId picture;
    Rect rect;
    friend bool operator==(const PageItem&, const PageItem&) = default;
};

// The pages of a press, kept as the desktop's preview keeps them, on a
// paper's printable area: a press that plans more pages than
// PageRecorder::kMaxPages is refused with the preview's message. The glyph
// set of the sheets must outlive the recording.
class RecordedPages {
public:
    explicit RecordedPages(const Paper& paper)
        : m_recorder(paper.geometry.printableArea.width(), paper.geometry.printableArea.height()) {}

    // The printer a press records onto.
    Printer& printer() { return m_recorder; }
    const PageRecorder& recorder() const { return m_recorder; }

    std::size_t pageCount() const { return m_recorder.pageCount(); }
    bool isAnswerPage(std::size_t page) const { return m_recorder.isAnswerSheet(page); }

    // Every picture of a page in drawing order; Error past the last page.
    std::vector<PageItem> items(std::size_t page) const;

private:
    PageRecorder m_recorder;
};

// Every recorded page as one PDF document of our PDF writer, a page a job,
// on paper: what the desktop's preview writes with PDFに保存 when its printer
// is set to that paper (the printable area keeps its corner and takes the
// recorded size). Nothing recorded gives an empty string.
std::string pdfOfPages(const PageRecorder& pages, const Paper& paper,
                       const PdfPictureSet& pictures);

}  // namespace horomi
