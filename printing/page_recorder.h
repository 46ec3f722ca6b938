#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "printing/glyph_set.h"
#include "printing/printer.h"
#include "printing/sheet_keeper.h"
#include "problems/problem_list.h"

namespace horomi {

// A printer that keeps its jobs instead of printing them, to be looked at (a
// preview draws one page at a time) and printed later, unchanged, on another
// printer. A worksheet is kept as what it shows, not as its drawings: its
// problems (six bytes each where the numbers are small, as they always are
// on a sheet), its grid and the glyph selection it starts from, and for
// its answer sheet no more than that, as both show the same problems. A
// job drawn picture by picture keeps its drawings. The glyph set must
// outlive the recording. Not thread-safe while recording; once recorded, any
// thread may read or replay it. A preview records on a print run's thread and
// hands the recorder back to the window's thread once that thread has ended.
class PageRecorder final : public Printer, public SheetKeeper {
public:
    // More pages than a preview is for; a run that plans more is refused
    // before its first page, so that a mistyped count cannot fill memory.
    static constexpr std::int32_t kMaxPages = 50000;

    PageRecorder(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t maxPages = kMaxPages)
        : m_width(pageWidth), m_height(pageHeight), m_maxPages(maxPages) {}

    std::int32_t pageHeight() override { return m_height; }
    std::int32_t pageWidth() override { return m_width; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }

    // Throws Error when the pages kept and plannedSheets together would pass
    // the recorder's limit.
    void beginCommand(std::int32_t plannedSheets) override;
    void beginDoc() override;
    void beginAnswerSheetDoc() override;
    bool keepSheet(const SheetContent& sheet) override;
    SheetKeeper* sheetKeeper() override { return this; }
    void stretchDraw(const Rect& rect, const Picture& picture) override;
    void endDoc() override;
    void abortDoc() noexcept override;

    // The finished jobs, one page each, in the order they were printed.
    std::size_t pageCount() const { return m_pages.size(); }
    // Whether a page completes the one before it (an answer sheet).
    bool isAnswerSheet(std::size_t page) const { return m_pages.at(page).answerSheet; }

    // Draws a page onto the open job of printer, for the recorded page size.
    void drawPage(std::size_t page, Printer& printer) const;

    // What a page draws, in drawing order, each picture into its rectangle.
    struct Drawing {
        Rect rect;
        const Picture* picture;
    };
    std::vector<Drawing> drawingsOf(std::size_t page) const;

    // Prints every page again as one command: beginCommand with the page
    // count, then a job per page, drawn as it was, then endCommand.
    // Throws Error before any job when the printer's page is not the
    // recorded one. A failure cancels the open job and propagates.
    void replay(Printer& printer) const;

private:
    using PackedRecord = std::array<std::int8_t, 6>;
    struct Page {
        const GlyphSet* glyphs = nullptr;  // none: no sheet was taken
        GlyphSelection selection;
        std::size_t firstProblem = 0;  // in m_packed, or in m_wide when wide
        std::size_t firstDrawing = 0;  // in m_drawings
        std::uint32_t problemCount = 0;
        std::uint32_t drawingCount = 0;
        std::int32_t rows = 0;
        std::int32_t columns = 0;
        bool wide = false;
        bool answers = false;
        bool answerSheet = false;
    };

    void requireOpen() const;
    // The page's sheet as drawSheetContent takes it; problems is its storage.
    SheetContent contentOf(const Page& page, std::vector<ProblemRecord>& problems) const;
    void drawPage(const Page& page, Printer& printer, bool offerSheet) const;

    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_maxPages;
    bool m_open = false;
    Page m_current;
    std::vector<Page> m_pages;
    std::vector<PackedRecord> m_packed;
    std::vector<ProblemRecord> m_wide;
    std::vector<Drawing> m_drawings;
};

}  // namespace horomi
