#pragma once

#include "printing/printer.h"

namespace horomi {

// Passes every call of the Printer interface on to another printer; a
// decorator derives from it and overrides the calls it watches. Base may be
// an interface derived from Printer; its further methods are the deriver's.
template <typename Base = Printer>
class BasicForwardingPrinter : public Base {
public:
    explicit BasicForwardingPrinter(Printer& inner) : m_inner(&inner) {}

    std::int32_t pageHeight() override { return m_inner->pageHeight(); }
    std::int32_t pageWidth() override { return m_inner->pageWidth(); }
    void beginCommand(std::int32_t plannedSheets) override { m_inner->beginCommand(plannedSheets); }
    void beginDoc() override { m_inner->beginDoc(); }
    void beginAnswerSheetDoc() override { m_inner->beginAnswerSheetDoc(); }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        m_inner->stretchDraw(rect, picture);
    }
    void endDoc() override { m_inner->endDoc(); }
    void abortDoc() noexcept override { m_inner->abortDoc(); }
    void endCommand() override { m_inner->endCommand(); }
    SheetKeeper* sheetKeeper() override { return m_inner->sheetKeeper(); }

private:
    Printer* m_inner;
};

using ForwardingPrinter = BasicForwardingPrinter<>;

}  // namespace horomi
