#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/job_submitter.h"
#include "platform/print_login.h"
#include "platform/startup_warmup.h"
#include "printing/pdf_writer.h"
#include "printing/printer.h"

class QPrinter;

namespace horomi {

class QueueMemory;
struct RunProgress;

// How sheets reach a print queue on this system. One of two sources is
// built, as CMake chooses: queue_route_cups.cpp renders each sheet to PDF
// and submits it with libcups; queue_route_native.cpp paints it through
// Qt's native engine to the system's spooler (Windows).

// Readies the window's thread, where the printer is made.
void prepareQueueRoute();

// The start-up lookup of the default queue; empty where the system answers
// from this machine at once.
StartupWarmUp::LookUpDefault startupDefaultLookup();

// The default queue a run's jobs go to when nothing else is chosen, asked
// within the run's bounds; nullopt: there is none. A server that does not
// answer leaves the default remembered in `memory`.
std::optional<std::string> runDefaultQueue(const std::atomic<bool>& cancel,
                                           const AskLogin& askLogin, QueueMemory& memory);

// A queue kept from an earlier session. True when it was dealt with at once
// (chosen on the settings, or noted gone in `memory`); false when it is to
// be kept by name and asked about when a sheet needs it.
bool keepQueueNow(QPrinter& settings, const std::string& queue, QueueMemory& memory);

// The jobs of one run (or command) to one queue: the printer that draws
// them, and how they are handed on. Used from the run's thread only.
class QueueJobs {
public:
    virtual ~QueueJobs() = default;
    virtual Printer& printer() = 0;
    // What the next document is.
    virtual void nextIs(Document kind, std::int64_t sheet) = 0;
    // Waits until every document handed on has reached the queue; throws
    // the first failure.
    virtual void finish() = 0;
};

struct QueueJobsSetup {
    std::string queue;
    PdfPageGeometry geometry;
    const PdfPictureSet* pictures = nullptr;
    QPrinter* settings = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    AskLogin askLogin;
    RunProgress* run = nullptr;  // none outside a run
    // A job reached the queue: the id the server gave it, or 0 where the
    // system gives none. Called on any thread.
    std::function<void(int jobId)> delivered;
};

std::unique_ptr<QueueJobs> openQueueJobs(QueueJobsSetup setup);

}  // namespace horomi
