#include "platform/queue_route.h"

#include <utility>

#include "platform/cups/job_submitter.h"
#include "platform/cups/login.h"
#include "platform/cups/print_server_unreachable.h"
#include "platform/cups/questions.h"
#include "platform/queue_memory.h"
#include "platform/queue_sender.h"
#include "printing/run_progress.h"

namespace horomi {
namespace {

// Each sheet rendered to PDF by our writer and sent from memory by the
// queue sender, while the next one is drawn.
class CupsQueueJobs final : public QueueJobs {
public:
    explicit CupsQueueJobs(QueueJobsSetup setup)
        : m_sender(makeSubmitter(setup), reports(setup)),
          m_writer(setup.geometry, *setup.pictures, m_sender) {}

    Printer& printer() override { return m_writer; }
    void nextIs(Document kind, std::int64_t sheet) override { m_sender.nextIs(kind, sheet); }
    void finish() override { m_sender.finish(); }

private:
    static QueueSender::MakeSubmitter makeSubmitter(const QueueJobsSetup& setup) {
        SubmitterOptions options;
        options.askLogin = setup.askLogin;
        options.waitingForRoom = setup.run != nullptr ? &setup.run->waitingForRoom : nullptr;
        return [queue = setup.queue, cancel = setup.cancel, options = std::move(options)] {
            return std::make_unique<CupsJobSubmitter>(queue, *cancel, options);
        };
    }
    static QueueSender::Reports reports(const QueueJobsSetup& setup) {
        RunProgress* run = setup.run;
        return {setup.delivered, [run] {
                    if (run != nullptr) {
                        run->maybeDelivered.fetch_add(1);
                    }
                }};
    }

    QueueSender m_sender;
    PdfWriter m_writer;  // after the sender it writes to
};

}  // namespace

void prepareQueueRoute() {
    // libcups never asks for a password on this (the window's) thread.
    refuseTerminalLogins();
}

StartupWarmUp::LookUpDefault startupDefaultLookup() {
    return [](const std::atomic<bool>& closing) { return defaultQueue(kQuickTimeouts, closing); };
}

std::optional<std::string> runDefaultQueue(const std::atomic<bool>& cancel,
                                           const AskLogin& askLogin, QueueMemory& memory) {
    try {
        std::optional<std::string> queue = defaultQueue(kRunTimeouts, cancel, askLogin);
        if (queue) {
            memory.rememberDefault(*queue);
        }
        return queue;
    } catch (const PrintServerUnreachable&) {
        // No print server runs now. With a default queue seen before, the
        // sheet goes there and reports the server gone; without, no
        // printer is set up.
        return memory.rememberedDefault();
    }
}

bool keepQueueNow(QPrinter&, const std::string&, QueueMemory&) { return false; }

std::unique_ptr<QueueJobs> openQueueJobs(QueueJobsSetup setup) {
    return std::make_unique<CupsQueueJobs>(std::move(setup));
}

}  // namespace horomi
