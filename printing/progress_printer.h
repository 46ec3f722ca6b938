#pragma once

#include <atomic>
#include <cstdint>

#include "printing/error.h"
#include "printing/forwarding_printer.h"

namespace horomi {

// What a print run and the window watching it share: the cancel request, the
// sheets planned and the sheets that reached their destination (counted by
// the printer that delivers them).
struct RunProgress {
    std::atomic<bool> cancelRequested{false};
    std::atomic<std::int32_t> planned{0};
    std::atomic<std::int32_t> done{0};
    // The server holds too many jobs and the run waits for room.
    std::atomic<bool> waitingForRoom{false};
    // Sheets whose document reached the server but whose answer did not arrive.
    std::atomic<std::int32_t> maybeDelivered{0};
};

// Adds up the sheets a run plans and stops it between sheets once cancel is
// requested: no sheet starts after that (RunCancelled); the sheet under way,
// and the answer sheet that completes it, are finished or cancelled by the
// printer below.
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
        ForwardingPrinter::beginDoc();
    }

private:
    RunProgress* m_progress;
};

}  // namespace horomi
