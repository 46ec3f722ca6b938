#include "platform/pdf_job_printer.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPrinter>
#include <QString>

#include "platform/file_naming.h"
#include "platform/job_target.h"
#include "platform/page_geometry.h"
#include "platform/print_server.h"
#include "platform/queue_memory.h"
#include "platform/queue_route.h"
#include "platform/startup_warmup.h"
#include "platform/thread_annotations.h"
#include "printing/error.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_writer.h"

namespace horomi {
namespace {

// Qt fills a new printer from the print server's list of printers, with
// no bound on the wait: the settings start without asking, on no queue
// (the server's default is looked up, bounded, when a run needs it).
std::unique_ptr<QPrinter> makeSettings() {
    const PrintServerMuted muted;
    auto settings = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The sheets are black handwriting on white.
    settings->setColorMode(QPrinter::GrayScale);
    settings->setDocName(QString());
    return settings;
}

}  // namespace

// Everything but `delivered*` and the memory belongs to the thread that
// uses the printer: the window's, or a run's between beginRun and endRun.
struct PdfJobPrinter::Impl {
    explicit Impl(const PdfPictureSet& pictureSet)
        : printer(makeSettings()),
          pictures(pictureSet),
          warmUp(pictures, memory, startupDefaultLookup()) {
        prepareQueueRoute();
    }

    // The printable area: of the target once settled, else as the settings
    // give it. Throws what settling the target threw.
    Rect page() const {
        if (unresolved) {
            std::rethrow_exception(unresolved);
        }
        return current ? current->geometry.printableArea : pdfPageGeometry(*printer).printableArea;
    }

    const std::atomic<bool>& cancelFlag(const RunProgress* progress) const {
        return progress != nullptr ? progress->cancelRequested : kNeverCancelled;
    }

    // Reads the settings, and asks the server where they name no queue.
    const JobTarget& resolveTarget(const RunProgress* progress) {
        if (!current) {
            finishSinks();
            current = resolveJobTarget(*printer, memory, cancelFlag(progress), *askLogin);
        }
        return *current;
    }

    // The printer that draws this target's jobs, made at its first sheet.
    Printer& jobPrinter(const RunProgress* progress) {
        unresolved = nullptr;
        const JobTarget& t = resolveTarget(progress);
        if (fileSink) {
            return *fileWriter;
        }
        if (queueJobs) {
            return queueJobs->printer();
        }
        if (!t.file.isEmpty()) {
            fileSink = std::make_unique<NumberedFileSink>(t.file, [this](const std::string& file) {
                {
                    const MutexLock lock(deliveredMutex);
                    deliveredFiles.push_back(file);
                }
                delivered();
            });
            fileWriter = std::make_unique<PdfWriter>(t.geometry, pictures, *fileSink);
            return *fileWriter;
        }
        queueJobs = openQueueJobs({t.queue, t.geometry, &pictures, printer.get(),
                                   &cancelFlag(progress), *askLogin, runProgress, [this](int id) {
                                       if (id > 0) {
                                           const MutexLock lock(deliveredMutex);
                                           deliveredJobs.push_back(id);
                                       }
                                       delivered();
                                   }});
        return queueJobs->printer();
    }

    Printer* openJob() {
        if (fileWriter) {
            return fileWriter.get();
        }
        return queueJobs ? &queueJobs->printer() : nullptr;
    }

    // What the next job is, for the sender that hands it on.
    void nextIs(Document kind, std::int64_t sheet) {
        if (queueJobs) {
            queueJobs->nextIs(kind, sheet);
        }
    }

    // Waits for the job being sent; throws its failure.
    void finishJobs() {
        if (queueJobs) {
            queueJobs->finish();
        }
    }

    // Ends the jobs of the target, whatever became of them; every thread
    // that reports a delivery has ended when it returns.
    void finishSinks() noexcept {
        fileWriter.reset();
        fileSink.reset();
        queueJobs.reset();
    }

    void clearDelivered() EXCLUDES(deliveredMutex) {
        const MutexLock lock(deliveredMutex);
        deliveredJobs.clear();
        deliveredFiles.clear();
    }

    std::unique_ptr<QPrinter> printer;
    const PdfPictureSet& pictures;
    QueueMemory memory;
    StartupWarmUp warmUp;                // after the memory it fills
    const AskLogin* askLogin = nullptr;  // the printer's, set once before any run
    RunProgress* runProgress = nullptr;  // the run's, between beginRun and endRun
    std::int64_t sheetsBegun = 0;        // sheets of the command begun so far
    std::optional<JobTarget> current;
    std::exception_ptr unresolved;  // why beginCommand could not settle it
    std::unique_ptr<NumberedFileSink> fileSink;
    std::unique_ptr<PdfWriter> fileWriter;  // after the sink it writes to
    std::unique_ptr<QueueJobs> queueJobs;
    std::function<void()> delivered;

    // Written by the thread that delivers a job (a queue's sender), read by
    // the printer's user; guards both lists.
    mutable Mutex deliveredMutex;
    std::vector<int> deliveredJobs GUARDED_BY(deliveredMutex);
    std::vector<std::string> deliveredFiles GUARDED_BY(deliveredMutex);
};

PdfJobPrinter::PdfJobPrinter(const PdfPictureSet& pictures)
    : m_impl(std::make_unique<Impl>(pictures)) {
    m_impl->delivered = [this] { sheetDelivered(); };
    m_impl->askLogin = &askLogin();
}

PdfJobPrinter::~PdfJobPrinter() { m_impl->finishSinks(); }

void PdfJobPrinter::awaitStartup() { m_impl->warmUp.await(); }

QPrinter& PdfJobPrinter::settings() { return *m_impl->printer; }

void PdfJobPrinter::keepQueue(std::string queue) {
    if (!keepQueueNow(*m_impl->printer, queue, m_impl->memory)) {
        m_impl->memory.keep(std::move(queue));
    }
}

std::string PdfJobPrinter::keptQueue() const { return m_impl->memory.kept(); }

std::string PdfJobPrinter::takeGoneQueue() { return m_impl->memory.takeGone(); }

void PdfJobPrinter::beginRun(RunProgress& progress) {
    // No sender of an earlier command outlives it into the run.
    m_impl->finishSinks();
    m_impl->current.reset();
    SheetPrinter::beginRun(progress);
    m_impl->runProgress = &progress;
    m_impl->clearDelivered();
}

void PdfJobPrinter::endRun() noexcept {
    m_impl->finishSinks();
    m_impl->current.reset();
    m_impl->runProgress = nullptr;
    SheetPrinter::endRun();
}

std::int32_t PdfJobPrinter::pageHeight() { return m_impl->page().height(); }

std::int32_t PdfJobPrinter::pageWidth() { return m_impl->page().width(); }

void PdfJobPrinter::beginCommand(std::int32_t plannedSheets) {
    m_impl->sheetsBegun = 0;
    // Outside a run each command reads the settings afresh.
    if (progress() == nullptr) {
        m_impl->finishSinks();
        m_impl->current.reset();
    }
    m_impl->unresolved = nullptr;
    try {
        m_impl->resolveTarget(progress());
    } catch (...) {
        // Reported where the page is first needed, as a command that
        // prepares its sheets before asking for the page expects.
        m_impl->unresolved = std::current_exception();
        return;
    }
    if (Printer* job = m_impl->openJob()) {
        job->beginCommand(plannedSheets);
    }
}

void PdfJobPrinter::beginDoc() {
    Printer& job = m_impl->jobPrinter(progress());
    m_impl->nextIs(Document::Sheet, ++m_impl->sheetsBegun);
    job.beginDoc();
}

void PdfJobPrinter::beginAnswerSheetDoc() {
    Printer& job = m_impl->jobPrinter(progress());
    m_impl->nextIs(Document::AnswerSheet, m_impl->sheetsBegun);
    job.beginDoc();
}

void PdfJobPrinter::stretchDraw(const Rect& rect, const Picture& picture) {
    Printer* job = m_impl->openJob();
    if (job == nullptr) {
        throw Error(Cause::JobNotOpen);
    }
    job->stretchDraw(rect, picture);
}

void PdfJobPrinter::endDoc() {
    Printer* job = m_impl->openJob();
    if (job == nullptr) {
        throw Error(Cause::JobNotOpen);
    }
    job->endDoc();
    // Outside a run each sheet has reached its destination when this returns.
    if (progress() == nullptr) {
        m_impl->finishJobs();
    }
}

void PdfJobPrinter::abortDoc() noexcept {
    if (Printer* job = m_impl->openJob()) {
        job->abortDoc();
    }
}

void PdfJobPrinter::endCommand() { m_impl->finishJobs(); }

std::vector<int> PdfJobPrinter::acceptedJobIds() const {
    const MutexLock lock(m_impl->deliveredMutex);
    return m_impl->deliveredJobs;
}

std::vector<std::string> PdfJobPrinter::writtenFiles() const {
    const MutexLock lock(m_impl->deliveredMutex);
    return m_impl->deliveredFiles;
}

}  // namespace horomi
