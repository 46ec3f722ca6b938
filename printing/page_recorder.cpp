#include "printing/page_recorder.h"

#include <utility>

#include "printing/error.h"

namespace horomi {

void PageRecorder::beginDoc() {
    if (m_open) {
        throw Error("印刷ジョブがすでに開いています");
    }
    m_open = true;
    m_currentIsCompanion = false;
    m_current.clear();
}

void PageRecorder::beginCompanionDoc() {
    beginDoc();
    m_currentIsCompanion = true;
}

void PageRecorder::stretchDraw(const Rect& rect, const Picture& picture) {
    if (!m_open) {
        throw Error("印刷ジョブが開いていません");
    }
    m_current.push_back({rect, &picture});
}

void PageRecorder::endDoc() {
    if (!m_open) {
        throw Error("印刷ジョブが開いていません");
    }
    m_open = false;
    m_pages.push_back(std::move(m_current));
    m_companions.push_back(m_currentIsCompanion);
    m_current = {};
}

void PageRecorder::abortDoc() noexcept {
    m_open = false;
    m_current.clear();
}

void PageRecorder::replay(Printer& printer) const {
    // As a press does, the page is read first: no printer is reported before
    // any job, and sheets laid out for another page are not printed.
    const std::int32_t height = printer.pageHeight();
    const std::int32_t width = printer.pageWidth();
    if (height != m_height || width != m_width) {
        throw Error("用紙の大きさが確認したときと違います。もう一度押してください");
    }
    printer.beginCommand(static_cast<std::int32_t>(m_pages.size()));
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const Page& page = m_pages[i];
        if (m_companions[i]) {
            printer.beginCompanionDoc();
        } else {
            printer.beginDoc();
        }
        try {
            for (const Drawing& drawing : page) {
                printer.stretchDraw(drawing.rect, *drawing.picture);
            }
            printer.endDoc();
        } catch (...) {
            printer.abortDoc();
            throw;
        }
    }
    printer.endCommand();
}

}  // namespace horomi
