#include "platform/queue_route.h"

#include <utility>

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include "platform/painter_printer.h"
#include "platform/queue_lookup.h"
#include "platform/queue_memory.h"
#include "printing/run_progress.h"

namespace horomi {
namespace {

// Qt's native engine hands each job to the system's spooler.
class NativeQueueJobs final : public QueueJobs {
public:
    explicit NativeQueueJobs(QueueJobsSetup setup)
        : m_settings(setup.settings), m_delivered(std::move(setup.delivered)) {
        m_settings->setPrinterName(QString::fromStdString(setup.queue));
        m_printer = std::make_unique<PainterPrinter>(*m_settings, [this] { m_delivered(0); });
    }

    Printer& printer() override { return *m_printer; }
    void nextIs(Document, std::int64_t) override {}
    void finish() override {}

private:
    QPrinter* m_settings;
    std::function<void(int)> m_delivered;
    std::unique_ptr<PainterPrinter> m_printer;
};

}  // namespace

void prepareQueueRoute() {}

StartupWarmUp::LookUpDefault startupDefaultLookup() { return {}; }

std::optional<std::string> runDefaultQueue(const std::atomic<bool>&, const AskLogin&,
                                           QueueMemory&) {
    const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
    if (fallback.isNull()) {
        return std::nullopt;
    }
    return fallback.printerName().toUtf8().toStdString();
}

bool keepQueueNow(QPrinter& settings, const std::string& queue, QueueMemory& memory) {
    // The settings of Qt's native engine start on the system's default
    // printer, listed from this machine's spooler: the kept queue is chosen
    // on them at once, or noted gone for the next run.
    if (queue.empty()) {
        return false;
    }
    if (printServerHasQueue(queue, kNeverCancelled, {}) == std::optional<bool>(true)) {
        settings.setPrinterName(QString::fromStdString(queue));
    } else {
        memory.noteGone(queue);
    }
    return true;
}

std::unique_ptr<QueueJobs> openQueueJobs(QueueJobsSetup setup) {
    return std::make_unique<NativeQueueJobs>(std::move(setup));
}

}  // namespace horomi
