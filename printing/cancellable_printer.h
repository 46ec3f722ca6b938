#pragma once

#include <cstdint>

#include "printing/error.h"
#include "printing/forwarding_printer.h"
#include "printing/run_progress.h"

namespace horomi {

// The one printer a run's work prints through, and the one place a run's
// cancel is checked between sheets. It adds up the sheets the run plans and
// stops the run once cancel is requested: no sheet starts after that
// (RunCancelled); the sheet under way, and the answer sheet that completes
// it, are finished or cancelled by the printer below, whose waits give up
// on the same flag.
class CancellablePrinter final : public ForwardingPrinter {
public:
    CancellablePrinter(Printer& inner, RunProgress& progress)
        : ForwardingPrinter(inner), m_progress(&progress) {}

    void beginCommand(std::int32_t plannedSheets) override {
        m_progress->planned.fetch_add(plannedSheets);
        ForwardingPrinter::beginCommand(plannedSheets);
    }
    void beginDoc() override {
        if (m_progress->cancelRequested.load()) {
            throw RunCancelled();
        }
        m_sheetBegun = true;
        ForwardingPrinter::beginDoc();
    }

    // Whether the run began a sheet: a failure before that (no printer, the
    // page size) sent none. Read on the run's thread, or once it is joined.
    bool sheetBegun() const { return m_sheetBegun; }

private:
    RunProgress* m_progress;
    bool m_sheetBegun = false;
};

}  // namespace horomi
