#pragma once

#include <cstdint>
#include <vector>

#include "printing/printer.h"

namespace horomi {

// A printer that keeps its jobs instead of printing them: each job's
// drawings in order, on a page of a given size. What it holds can be looked
// at (a preview draws it) and printed later, unchanged, on another printer.
// The pictures are referred to, not copied: their glyph set must outlive the
// recording. Not thread-safe while recording; once recorded, any thread may
// read or replay it.
class PageRecorder final : public Printer {
public:
    struct Drawing {
        Rect rect;
        const Picture* picture;
    };
    using Page = std::vector<Drawing>;

    PageRecorder(std::int32_t pageWidth, std::int32_t pageHeight)
        : m_width(pageWidth), m_height(pageHeight) {}

    std::int32_t pageHeight() override { return m_height; }
    std::int32_t pageWidth() override { return m_width; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }

    void beginDoc() override;
    void beginCompanionDoc() override;
    void stretchDraw(const Rect& rect, const Picture& picture) override;
    void endDoc() override;
    void abortDoc() noexcept override;

    // The finished jobs, one page each, in the order they were printed.
    const std::vector<Page>& pages() const { return m_pages; }
    // Whether a page completes the one before it (an answer sheet).
    bool isCompanion(std::size_t page) const { return m_companions.at(page); }

    // Prints every page again as one command: beginCommand with the page
    // count, then a job per page with the same drawings, then endCommand.
    // Throws Error before any job when the printer's page is not the
    // recorded one. A failure cancels the open job and propagates.
    void replay(Printer& printer) const;

private:
    std::int32_t m_width;
    std::int32_t m_height;
    bool m_open = false;
    bool m_currentIsCompanion = false;
    Page m_current;
    std::vector<Page> m_pages;
    std::vector<bool> m_companions;
};

}  // namespace horomi
