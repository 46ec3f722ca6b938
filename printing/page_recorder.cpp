/*
 * Records the pages of a print run in memory, to be drawn, listed or replayed to a printer later.
 * beginDoc opens m_current, keepSheet and stretchDraw fill it, then endDoc appends it to m_pages
 * or abortDoc drops it. Problems and drawings lie in vectors common to the pages; a page holds
 * only a start index and a count, so an abort can cut off the tail. Drawings point to their
 * pictures, which must therefore outlive their use here.
 */
#include "printing/page_recorder.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "printing/error.h"
#include "printing/print_worksheets.h"

namespace horomi {
namespace {

// Packing drops spare and unpacked() sets it to 0, so a record with another value there cannot be
// packed. A number of 127 fits, 128 does not.
bool fitsPacked(const ProblemRecord& r) {
    const auto small = [](std::int32_t v) {
        return v >= std::numeric_limits<std::int8_t>::min() &&
               v <= std::numeric_limits<std::int8_t>::max();
    };
    return r.spare == 0 && small(r.num1) && small(r.op1) && small(r.num2) && small(r.op2) &&
           small(r.num3) && small(r.eq);
}

std::array<std::int8_t, 6> packed(const ProblemRecord& r) {
    return {static_cast<std::int8_t>(r.num1), static_cast<std::int8_t>(r.op1),
            static_cast<std::int8_t>(r.num2), static_cast<std::int8_t>(r.op2),
            static_cast<std::int8_t>(r.num3), static_cast<std::int8_t>(r.eq)};
}

ProblemRecord unpacked(const std::array<std::int8_t, 6>& p) {
    return {p[0], p[1], p[2], p[3], p[4], p[5], 0};
}

}  // namespace

void PageRecorder::beginCommand(std::int32_t plannedSheets) {
    // Added in 64 bits so that a large plan cannot overflow. With a limit of 100 and 98 pages
    // kept, 2 more pass and 3 throw.
    if (std::int64_t{plannedSheets} + static_cast<std::int64_t>(m_pages.size()) > m_maxPages) {
        throw Error(Cause::PageLimit, {.count = m_maxPages});
    }
}

void PageRecorder::beginDoc() {
    if (m_open) {
        throw Error(Cause::JobAlreadyOpen);
    }
    if (m_pages.size() >= static_cast<std::size_t>(m_maxPages)) {
        beginCommand(1);  // the same refusal, for a run that planned fewer pages
    }
    m_open = true;
    m_current = Page{};
    // abortDoc cuts m_drawings back to this mark.
    m_current.firstDrawing = m_drawings.size();
}

void PageRecorder::beginAnswerSheetDoc() {
    beginDoc();
    // Set after beginDoc, which resets m_current.
    m_current.answerSheet = true;
}

void PageRecorder::requireOpen() const {
    if (!m_open) {
        throw Error(Cause::JobNotOpen);
    }
}

bool PageRecorder::keepSheet(const SheetContent& sheet) {
    requireOpen();
    if (m_current.glyphs != nullptr || sheet.glyphs == nullptr) {
        return false;  // one sheet a page; a second is drawn
    }
    Page& page = m_current;
    page.glyphs = sheet.glyphs;
    page.selection = sheet.selection;
    page.rows = sheet.rows;
    page.columns = sheet.columns;
    page.answers = sheet.answers;
    page.problemCount = static_cast<std::uint32_t>(sheet.problems.size());
    // One record that does not fit makes the whole page wide, so a page's problems lie in a single
    // vector.
    page.wide = !std::all_of(sheet.problems.begin(), sheet.problems.end(), fitsPacked);

    // An answer sheet shows the problems of the sheet before it: they are kept once.
    if (!m_pages.empty()) {
        const Page& last = m_pages.back();
        // firstProblem counts in m_wide or in m_packed, so only pages of the same kind compare.
        // The equal count keeps std::equal, which gets no end for the second range, inside the
        // last page's records.
        if (last.glyphs != nullptr && last.wide == page.wide &&
            last.problemCount == page.problemCount) {
            const bool same =
                page.wide
                    ? std::equal(sheet.problems.begin(), sheet.problems.end(),
                                 m_wide.begin() + static_cast<std::ptrdiff_t>(last.firstProblem))
                    : std::equal(sheet.problems.begin(), sheet.problems.end(),
                                 m_packed.begin() + static_cast<std::ptrdiff_t>(last.firstProblem),
                                 [](const ProblemRecord& r, const PackedRecord& p) {
                                     return packed(r) == p;
                                 });
            if (same) {
                page.firstProblem = last.firstProblem;
                return true;
            }
        }
    }
    if (page.wide) {
        page.firstProblem = m_wide.size();
        m_wide.insert(m_wide.end(), sheet.problems.begin(), sheet.problems.end());
    } else {
        page.firstProblem = m_packed.size();
        for (const ProblemRecord& r : sheet.problems) {
            m_packed.push_back(packed(r));
        }
    }
    return true;
}

void PageRecorder::stretchDraw(const Rect& rect, const Picture& picture) {
    requireOpen();
    m_drawings.push_back({rect, &picture});
    ++m_current.drawingCount;
}

void PageRecorder::endDoc() {
    requireOpen();
    m_open = false;
    m_pages.push_back(m_current);
}

void PageRecorder::abortDoc() noexcept {
    if (!m_open) {
        return;
    }
    m_open = false;
    m_drawings.resize(m_current.firstDrawing);
    const Page& page = m_current;
    // A page that reused the last page's problems has the same firstProblem, and cutting there
    // would take them from the kept page. If a sheet holds records 0 to 19, its aborted answer
    // sheet also starts at 0 and must cut nothing; a page with its own problems starts at 20 and
    // is cut back to there.
    const bool shared = !m_pages.empty() && m_pages.back().glyphs != nullptr &&
                        m_pages.back().wide == page.wide &&
                        m_pages.back().firstProblem == page.firstProblem;
    if (page.glyphs != nullptr && !shared) {
        if (page.wide) {
            m_wide.resize(page.firstProblem);
        } else {
            m_packed.resize(page.firstProblem);
        }
    }
}

// The caller supplies `problems` as the buffer for the unpacked records and keeps it alive while
// it uses the content.
SheetContent PageRecorder::contentOf(const Page& page, std::vector<ProblemRecord>& problems) const {
    problems.clear();
    if (page.wide) {
        const auto first = m_wide.begin() + static_cast<std::ptrdiff_t>(page.firstProblem);
        problems.assign(first, first + static_cast<std::ptrdiff_t>(page.problemCount));
    } else {
        const auto first = m_packed.begin() + static_cast<std::ptrdiff_t>(page.firstProblem);
        std::transform(first, first + static_cast<std::ptrdiff_t>(page.problemCount),
                       std::back_inserter(problems), unpacked);
    }
    return {page.glyphs, page.rows, page.columns, problems, page.answers, page.selection};
}

void PageRecorder::drawPage(const Page& page, Printer& printer, bool offerSheet) const {
    if (page.glyphs != nullptr) {
        std::vector<ProblemRecord> problems;
        const SheetContent content = contentOf(page, problems);
        SheetKeeper* keeper = offerSheet ? printer.sheetKeeper() : nullptr;
        // A keeper may refuse the sheet, as keepSheet above does for a second one on a page; it is
        // then drawn mark by mark.
        if (keeper == nullptr || !keeper->keepSheet(content)) {
            drawSheetContent(printer, m_width, m_height, content);
        }
    }
    const auto first = m_drawings.begin() + static_cast<std::ptrdiff_t>(page.firstDrawing);
    for (auto d = first; d != first + static_cast<std::ptrdiff_t>(page.drawingCount); ++d) {
        printer.stretchDraw(d->rect, *d->picture);
    }
}

// Draws the sheet out even if the printer could keep it whole; at() throws for a page that does
// not exist.
void PageRecorder::drawPage(std::size_t page, Printer& printer) const {
    drawPage(m_pages.at(page), printer, false);
}

namespace {

// Keeps what one page draws instead of drawing it.
class DrawingList final : public Printer {
public:
    DrawingList(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

    std::int32_t pageHeight() override { return m_height; }
    std::int32_t pageWidth() override { return m_width; }
    void beginDoc() override {}
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        drawings.push_back({rect, &picture});
    }
    void endDoc() override {}
    void abortDoc() noexcept override {}

    std::vector<PageRecorder::Drawing> drawings;

private:
    std::int32_t m_width;
    std::int32_t m_height;
};

}  // namespace

std::vector<PageRecorder::Drawing> PageRecorder::drawingsOf(std::size_t page) const {
    DrawingList list(m_width, m_height);
    drawPage(m_pages.at(page), list, false);
    // The move is needed because a member of a local object would otherwise be copied.
    return std::move(list.drawings);
}

void PageRecorder::replay(Printer& printer) const {
    // As a press does, the page is read first: no printer is reported before
    // any job, and sheets laid out for another page are not printed.
    const std::int32_t height = printer.pageHeight();
    const std::int32_t width = printer.pageWidth();
    if (height != m_height || width != m_width) {
        throw Error(Cause::PaperChangedSinceRecorded);
    }
    printer.beginCommand(static_cast<std::int32_t>(m_pages.size()));
    for (const Page& page : m_pages) {
        if (page.answerSheet) {
            printer.beginAnswerSheetDoc();
        } else {
            printer.beginDoc();
        }
        // The begin calls stand outside the try, so a job that failed to open is not aborted. A
        // failure while drawing or in endDoc aborts that job and leaves, without the later pages
        // or endCommand.
        try {
            drawPage(page, printer, true);
            printer.endDoc();
        } catch (...) {
            printer.abortDoc();
            throw;
        }
    }
    printer.endCommand();
}

}  // namespace horomi
