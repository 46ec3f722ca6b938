#pragma once

#include <atomic>
#include <cstdint>

#include "printing/error.h"
#include "printing/forwarding_printer.h"

namespace horomi {

// What a print run and the window watching it share.
//
// planned and done count the same thing: jobs, one page each, an answer
// sheet being a job of its own. planned is what the run's commands mean to
// print; done is what the destination holds: jobs the print server accepted
// or files written (counted by the printer that delivers them). A window
// may say "N 枚のうち k 枚" from the two.
struct RunProgress {
    std::atomic<bool> cancelRequested{false};
    std::atomic<std::int32_t> planned{0};
    std::atomic<std::int32_t> done{0};
    // True while the run waits for room in a full or busy print queue.
    std::atomic<bool> waitingForRoom{false};
    // Jobs whose whole document reached the print server but whose answer
    // did not come: the server may print them. Not counted in done.
    std::atomic<std::int32_t> maybeDelivered{0};
};

// A cancel flag that is never raised, for work that nothing may cancel.
inline const std::atomic<bool> kNeverCancelled{false};

// The one printer a run's work prints through, and the one place a run's
// cancel is checked between sheets. It adds up the sheets the run plans and
// stops the run once cancel is requested: no sheet starts after that
// (RunCancelled); the sheet under way, and the answer sheet that completes
// it, are finished or cancelled by the printer below, whose waits give up
// on the same flag.
class ProgressPrinter final : public ForwardingPrinter {
public:
    ProgressPrinter(Printer& inner, RunProgress& progress)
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
