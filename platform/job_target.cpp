#include "platform/job_target.h"

#include <optional>

#include <QPrinter>

#include "platform/page_geometry.h"
#include "platform/queue_lookup.h"
#include "platform/queue_memory.h"
#include "platform/queue_route.h"
#include "printing/error.h"

namespace horomi {
namespace {

std::optional<std::string> keptQueueIfPresent(QueueMemory& memory, const std::atomic<bool>& cancel,
                                              const AskLogin& askLogin) {
    const std::string queue = memory.kept();
    if (queue.empty()) {
        return std::nullopt;
    }
    if (printServerHasQueue(queue, cancel, askLogin) == std::optional<bool>(false)) {
        memory.keptIsGone(queue);
        return std::nullopt;
    }
    return queue;
}

}  // namespace

JobTarget resolveJobTarget(const QPrinter& settings, QueueMemory& memory,
                           const std::atomic<bool>& cancel, const AskLogin& askLogin) {
    JobTarget target{pdfPageGeometry(settings), settings.outputFileName(), {}};
    if (!target.file.isEmpty()) {
        return target;
    }
    if (settings.outputFormat() == QPrinter::NativeFormat && !settings.printerName().isEmpty()) {
        target.queue = settings.printerName().toUtf8().toStdString();
        return target;
    }
    if (std::optional<std::string> kept = keptQueueIfPresent(memory, cancel, askLogin)) {
        target.queue = *kept;
        return target;
    }
    // No queue chosen: the server's default, asked without a wait longer
    // than the bounds, and again at the next run if there is none yet.
    if (std::optional<std::string> fallback = runDefaultQueue(cancel, askLogin, memory)) {
        target.queue = *fallback;
        return target;
    }
    // Shown as it stands; the window's error report adds the final stop.
    throw Error(Cause::NoDefaultPrinter);
}

}  // namespace horomi
