#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pdf_job_printer.h"
#include "printing/forwarding_printer.h"

namespace horomi {

// The real printer, with count kept of the sheets the program believes it
// printed: those the printer reports delivered (accepted by the server or
// written to their file) when a run ends.
class CountingPrinter final : public BasicForwardingPrinter<SheetPrinter> {
public:
    explicit CountingPrinter(PdfJobPrinter& printer)
        : BasicForwardingPrinter(printer), m_printer(&printer) {}

    QPrinter& settings() override { return m_printer->settings(); }
    void beginRun(RunProgress& progress) override {
        m_progress = &progress;
        m_begunThisRun = 0;
        // The window gives its way to ask for a login to this printer.
        m_printer->setAskLogin(askLogin());
        m_printer->beginRun(progress);
    }
    void endRun() noexcept override {
        m_printer->endRun();
        const std::vector<int>& ids = m_printer->acceptedJobIds();
        jobIds.insert(jobIds.end(), ids.begin(), ids.end());
        accepted += static_cast<int>(ids.size() + m_printer->writtenFiles().size());
        m_progress = nullptr;
    }

    void beginDoc() override {
        // The action waits for its sheets to be accepted, so that it falls
        // between them and the next sheet however sending and drawing overlap.
        if (m_hook && m_progress != nullptr && m_begunThisRun == m_hookAfter) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (m_progress->done.load() < m_hookAfter &&
                   std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::exchange(m_hook, nullptr)();
        }
        ++begun;
        ++m_begunThisRun;
        BasicForwardingPrinter::beginDoc();
    }
    // Runs the action once in the next run, as soon as its first
    // acceptedSheets sheets have been accepted and before the next begins.
    void after(int acceptedSheets, std::function<void()> action) {
        m_hookAfter = acceptedSheets;
        m_hook = std::move(action);
    }

    int begun = 0;
    int accepted = 0;
    std::vector<int> jobIds;  // of the sheets accepted by the server

private:
    PdfJobPrinter* m_printer;
    RunProgress* m_progress = nullptr;
    int m_begunThisRun = 0;
    std::function<void()> m_hook;
    int m_hookAfter = 0;
};

}  // namespace horomi
