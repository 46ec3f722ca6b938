#include "platform/qt_printer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPageLayout>
#include <QPrinter>
#include <QRect>

#include "platform/file_naming.h"
#include "platform/page_geometry.h"
#include "platform/print_server.h"
#include "platform/queue_lookup.h"
#include "printing/error.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_printer.h"
#include "printing/print_worksheets.h"
#if HOROMI_USE_CUPS
#include "platform/cups_spooler.h"
#else
#include <QPrinterInfo>

#include "platform/painter_printer.h"
#endif

namespace horomi {
namespace {

// Shown as it stands; the window's error report adds the final stop.
constexpr const char* kNoDefaultPrinter = "デフォルトプリンタが存在しません";

// How long a sheet waits to learn whether a kept queue is still there.
constexpr std::chrono::milliseconds kKeptQueueBound{5000};

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

using FileSink = NumberedFileSink;

#if HOROMI_USE_CUPS
// Hands each document to a print queue through one session, on a thread of
// its own: write() returns as soon as the document is handed over, so that
// the next sheet is drawn while this one is sent, and one more may wait its
// turn. Jobs go one at a time, in order. After a failure nothing more is
// sent: the failure is thrown by the next write() or by finish(). An answer
// sheet whose sheet the server accepted goes even after cancel; one whose
// sheet did not get there is not sent. An answer sheet that fails is named
// in the failure (AnswerSheetNotPrinted).
class QueueSink final : public PdfJobSink {
public:
    struct Reports {
        std::function<void(int)> accepted;  // a job id
        std::function<void()> mayPrint;     // a document whose answer did not come
    };

    QueueSink(std::string queue, const std::atomic<bool>& cancel, SessionOptions options,
              Reports reports)
        : m_reports(std::move(reports)),
          m_thread([this, queue = std::move(queue), &cancel, options = std::move(options)] {
              run(queue, cancel, options);
          }) {}

    // The job under way is finished or, on cancel, cancelled on the server;
    // one still waiting its turn is not sent, unless it is the answer sheet
    // of a sheet the server accepted.
    ~QueueSink() override {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // What the next document written is: a sheet, or the answer sheet of
    // the sheet-th sheet of the command.
    void nextIs(Document kind, std::int64_t sheet) {
        m_nextKind = kind;
        m_nextSheet = sheet;
    }

    void write(std::span<const std::byte> pdf) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_waiting || m_failure; });
        rethrowFailure();
        m_next.bytes.assign(pdf.begin(), pdf.end());
        m_next.kind = m_nextKind;
        m_next.sheet = m_nextSheet;
        m_waiting = true;
        lock.unlock();
        m_wake.notify_all();
    }

    void finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return (!m_waiting && !m_sending) || m_failure; });
        rethrowFailure();
    }

private:
    struct Item {
        std::vector<std::byte> bytes;
        Document kind = Document::Sheet;
        std::int64_t sheet = 0;
    };

    void rethrowFailure() {
        if (m_failure) {
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        }
    }

    void run(const std::string& queue, const std::atomic<bool>& cancel,
             const SessionOptions& options) {
        // Made here: the session belongs to the thread that uses it.
        std::optional<CupsSession> session;
        Item sending;
        bool sheetAccepted = false;  // the last sheet is on the server
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_waiting || m_stop; });
                if (!m_waiting) {
                    return;
                }
                std::swap(sending, m_next);
                m_waiting = false;
                m_sending = true;
            }
            m_wake.notify_all();  // the next document may be handed over now
            std::exception_ptr failure;
            int job = 0;
            const bool companion = sending.kind == Document::Companion;
            if (!companion || sheetAccepted) {
                try {
                    if (!session) {
                        session.emplace(queue, cancel, options);
                    }
                    job = session->submit(sending.bytes, sending.kind);
                } catch (const Error& error) {
                    failure = companion ? std::make_exception_ptr(AnswerSheetNotPrinted(
                                              error.what() + answerSheetNote(sending.sheet)))
                                        : std::current_exception();
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure && session && session->documentMayPrint()) {
                    m_reports.mayPrint();
                }
            }
            if (!companion) {
                sheetAccepted = job > 0;
            }
            if (job > 0) {
                m_reports.accepted(job);
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_sending = false;
                if (failure) {
                    m_failure = failure;
                    m_waiting = false;  // the document after a failure is not sent
                }
            }
            m_wake.notify_all();
        }
    }

    Reports m_reports;
    Document m_nextKind = Document::Sheet;  // used by the writing thread only
    std::int64_t m_nextSheet = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Item m_next;  // handed over, waiting its turn
    bool m_waiting = false;
    bool m_sending = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts using the members above at once
};
#endif

}  // namespace

struct QtPrinter::Impl {
    // Where the jobs of a run go, read from the settings at its first sheet.
    struct Target {
        PdfPageGeometry geometry;
        QString file;       // a file chosen in the settings, else empty
        std::string queue;  // else the queue the jobs go to
    };

    // The print server's default queue as the program finds it at start,
    // looked up on a thread of its own that owns this and nothing else, so
    // that closing the program never waits for the server or its name.
    struct Startup {
        std::atomic<bool> closing{false};
        std::mutex mutex;
        std::condition_variable done;
        bool looked = false;
        std::optional<std::string> knownDefault;
    };

    explicit Impl(const PdfPictureSet& pictureSet)
        : printer(makeSettings()), pictures(pictureSet), startup(std::make_shared<Startup>()) {
#if HOROMI_USE_CUPS
        // libcups never asks for a password on this (the window's) thread.
        refuseTerminalLogins();
        // If the server is gone by the time a sheet is printed, the sheet
        // goes to the default seen here and the user learns that the server
        // is gone.
        std::thread([state = startup] {
            try {
                if (std::optional<std::string> queue =
                        defaultQueue(kQuickTimeouts, state->closing)) {
                    const std::lock_guard<std::mutex> lock(state->mutex);
                    state->knownDefault = *queue;
                }
            } catch (...) {
                // Looked up again when a run needs it.
            }
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->looked = true;
            state->done.notify_all();
        }).detach();
#else
        startup->looked = true;
#endif
        // The pictures are encoded once a run; start now, so that the first
        // sheet does not wait for it.
        warmUp = std::thread([this] {
            try {
                pictures.encodeAll();
            } catch (...) {
                // The first sheet tries again and reports it.
            }
        });
    }

    void awaitStartup() {
        if (warmUp.joinable()) {
            warmUp.join();
        }
        std::unique_lock<std::mutex> lock(startup->mutex);
        startup->done.wait(lock, [this] { return startup->looked; });
    }

    // A program closed at once waits for the pictures (bounded work of its
    // own), never for the print server's answer.
    ~Impl() {
        startup->closing.store(true);
        if (warmUp.joinable()) {
            warmUp.join();
        }
    }

    void rememberDefault(const std::string& queue) {
        const std::lock_guard<std::mutex> lock(startup->mutex);
        startup->knownDefault = queue;
    }
    std::optional<std::string> rememberedDefault() {
        const std::lock_guard<std::mutex> lock(startup->mutex);
        return startup->knownDefault;
    }

    // Qt fills a new printer from the print server's list of printers, with
    // no bound on the wait: the settings start without asking, on no queue
    // (the server's default is looked up, bounded, when a run needs it).
    static std::unique_ptr<QPrinter> makeSettings() {
        const PrintServerMuted muted;
        auto settings = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The sheets are black handwriting on white.
        settings->setColorMode(QPrinter::GrayScale);
        settings->setDocName(QString());
        return settings;
    }

    const std::atomic<bool>& cancelFlag(const RunProgress* progress) const {
        return progress != nullptr ? progress->cancelRequested : kNeverCancelled;
    }

    // Where the jobs go, read from the settings at the first sheet of a run
    // (outside a run: of a command).
    const Target& target(const RunProgress* progress) {
        if (!current) {
            current = resolve(cancelFlag(progress));
        }
        return *current;
    }

    Target resolve(const std::atomic<bool>& cancel) {
        finishSinks();
        Target t{pdfPageGeometry(*printer), printer->outputFileName(), {}};
        if (!t.file.isEmpty()) {
            return t;
        }
        if (printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty()) {
            t.queue = toUtf8(printer->printerName());
            return t;
        }
        if (std::optional<std::string> keptHere = keptQueueIfPresent()) {
            t.queue = *keptHere;
            return t;
        }
        // No queue chosen: the server's default, asked without a wait longer
        // than the bounds, and again at the next run if there is none yet.
#if HOROMI_USE_CUPS
        try {
            if (std::optional<std::string> fallback =
                    defaultQueue(kRunTimeouts, cancel, *askLogin)) {
                rememberDefault(*fallback);
                t.queue = *fallback;
                return t;
            }
        } catch (const PrintServerUnreachable&) {
            // No print server runs now. With a default queue seen before, the
            // sheet goes there and reports the server gone; without, no
            // printer is set up.
            if (std::optional<std::string> remembered = rememberedDefault()) {
                t.queue = *remembered;
                return t;
            }
        }
#else
        static_cast<void>(cancel);
        const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
        if (!fallback.isNull()) {
            t.queue = toUtf8(fallback.printerName());
            return t;
        }
#endif
        throw Error(kNoDefaultPrinter);
    }

    // The queue kept from an earlier session unless the print server has
    // lost it; a lost one is dropped and noted for takeGoneQueue. A server
    // that does not answer keeps it: the sheet reports the server gone.
    std::optional<std::string> keptQueueIfPresent() {
        const std::string queue = keptQueue();
        if (queue.empty()) {
            return std::nullopt;
        }
        if (printServerHasQueue(queue, kKeptQueueBound) == std::optional<bool>(false)) {
            const std::lock_guard<std::mutex> lock(keptMutex);
            kept.clear();
            gone = queue;
            return std::nullopt;
        }
        return queue;
    }
    std::string keptQueue() {
        const std::lock_guard<std::mutex> lock(keptMutex);
        return kept;
    }

    // The printer that draws this target's jobs, made at its first sheet.
    Printer& jobPrinter(const RunProgress* progress) {
        const Target& t = target(progress);
        if (job) {
            return *job;
        }
        if (!t.file.isEmpty()) {
            fileSink = std::make_unique<FileSink>(t.file, [this](const std::string& file) {
                writtenFiles.push_back(file);
                delivered();
            });
            job = std::make_unique<PdfPrinter>(t.geometry, pictures, *fileSink);
            return *job;
        }
#if HOROMI_USE_CUPS
        SessionOptions options;
        options.askLogin = *askLogin;
        RunProgress* run = runProgress;
        options.waitingForRoom = run != nullptr ? &run->waitingForRoom : nullptr;
        queueSink = std::make_unique<QueueSink>(
            t.queue, cancelFlag(progress), std::move(options),
            QueueSink::Reports{[this](int id) {
                                   {
                                       const std::lock_guard<std::mutex> lock(acceptedMutex);
                                       acceptedJobIds.push_back(id);
                                   }
                                   delivered();
                               },
                               [run] {
                                   if (run != nullptr) {
                                       run->maybeDelivered.fetch_add(1);
                                   }
                               }});
        job = std::make_unique<PdfPrinter>(t.geometry, pictures, *queueSink);
#else
        static_cast<void>(progress);
        // Windows: Qt's native engine hands the job to the system's spooler.
        printer->setPrinterName(QString::fromStdString(t.queue));
        job = std::make_unique<PainterPrinter>(*printer, delivered);
#endif
        return *job;
    }

    // What the next job is, for the sink that sends it.
    void nextIs([[maybe_unused]] bool companion, [[maybe_unused]] std::int64_t sheet) {
#if HOROMI_USE_CUPS
        if (queueSink) {
            queueSink->nextIs(companion ? Document::Companion : Document::Sheet, sheet);
        }
#endif
    }

    // Waits for the job being sent; throws its failure.
    void finishJobs() {
#if HOROMI_USE_CUPS
        if (queueSink) {
            queueSink->finish();
        }
#endif
    }

    // Ends the sinks of the target, whatever became of their jobs.
    void finishSinks() noexcept {
        job.reset();
        fileSink.reset();
#if HOROMI_USE_CUPS
        queueSink.reset();
#endif
    }

    std::unique_ptr<QPrinter> printer;
    const PdfPictureSet& pictures;
    std::shared_ptr<Startup> startup;
    std::thread warmUp;
    const AskLogin* askLogin = nullptr;  // the printer's, set once before any run
    RunProgress* runProgress = nullptr;  // the run's, between beginRun and endRun
    std::int64_t sheetsBegun = 0;        // sheets of the command begun so far
    std::mutex keptMutex;
    std::string kept;  // a queue kept from an earlier session
    std::string gone;  // the kept queue a sheet found lost, until taken
    std::optional<Target> current;
    std::unique_ptr<FileSink> fileSink;
#if HOROMI_USE_CUPS
    std::unique_ptr<QueueSink> queueSink;
#endif
    std::unique_ptr<Printer> job;
    std::function<void()> delivered;
    std::mutex acceptedMutex;
    std::vector<int> acceptedJobIds;
    std::vector<std::string> writtenFiles;
};

QtPrinter::QtPrinter(const PdfPictureSet& pictures) : m_impl(std::make_unique<Impl>(pictures)) {
    m_impl->delivered = [this] { sheetDelivered(); };
    m_impl->askLogin = &askLogin();
}

QtPrinter::~QtPrinter() { m_impl->finishSinks(); }

void QtPrinter::awaitStartup() { m_impl->awaitStartup(); }

QPrinter& QtPrinter::settings() { return *m_impl->printer; }

void QtPrinter::keepQueue(std::string queue) {
#if !HOROMI_USE_CUPS
    // The settings of Qt's native engine start on the system's default
    // printer, listed from this machine's spooler: the kept queue is chosen
    // on them at once, or noted gone for the next run.
    if (!queue.empty()) {
        if (printServerHasQueue(queue, kKeptQueueBound) == std::optional<bool>(true)) {
            m_impl->printer->setPrinterName(QString::fromStdString(queue));
        } else {
            const std::lock_guard<std::mutex> lock(m_impl->keptMutex);
            m_impl->gone = std::move(queue);
        }
        return;
    }
#endif
    const std::lock_guard<std::mutex> lock(m_impl->keptMutex);
    m_impl->kept = std::move(queue);
}

std::string QtPrinter::keptQueue() const { return m_impl->keptQueue(); }

std::string QtPrinter::takeGoneQueue() {
    const std::lock_guard<std::mutex> lock(m_impl->keptMutex);
    return std::exchange(m_impl->gone, std::string());
}

void QtPrinter::beginRun(RunProgress& progress) {
    SheetPrinter::beginRun(progress);
    m_impl->runProgress = &progress;
    m_impl->current.reset();
    m_impl->acceptedJobIds.clear();
    m_impl->writtenFiles.clear();
}

void QtPrinter::endRun() noexcept {
    m_impl->finishSinks();
    m_impl->current.reset();
    m_impl->runProgress = nullptr;
    SheetPrinter::endRun();
}

std::int32_t QtPrinter::pageHeight() {
    return m_impl->target(progress()).geometry.printableArea.height();
}

std::int32_t QtPrinter::pageWidth() {
    return m_impl->target(progress()).geometry.printableArea.width();
}

void QtPrinter::beginCommand(std::int32_t plannedSheets) {
    m_impl->sheetsBegun = 0;
    // Outside a run each command reads the settings afresh.
    if (progress() == nullptr) {
        m_impl->finishSinks();
        m_impl->current.reset();
    }
    if (m_impl->job) {
        m_impl->job->beginCommand(plannedSheets);
    }
}

void QtPrinter::beginDoc() {
    if (cancelRequested()) {
        throw RunCancelled();
    }
    Printer& job = m_impl->jobPrinter(progress());
    m_impl->nextIs(false, ++m_impl->sheetsBegun);
    job.beginDoc();
}

void QtPrinter::beginCompanionDoc() {
    Printer& job = m_impl->jobPrinter(progress());
    m_impl->nextIs(true, m_impl->sheetsBegun);
    job.beginDoc();
}

void QtPrinter::stretchDraw(const Rect& rect, const Picture& picture) {
    if (!m_impl->job) {
        throw Error("印刷ジョブが開いていません");
    }
    m_impl->job->stretchDraw(rect, picture);
}

void QtPrinter::endDoc() {
    if (!m_impl->job) {
        throw Error("印刷ジョブが開いていません");
    }
    m_impl->job->endDoc();
    // Outside a run each sheet has reached its destination when this returns.
    if (progress() == nullptr) {
        m_impl->finishJobs();
    }
}

void QtPrinter::abortDoc() noexcept {
    if (m_impl->job) {
        m_impl->job->abortDoc();
    }
}

void QtPrinter::endCommand() { m_impl->finishJobs(); }

const std::vector<int>& QtPrinter::acceptedJobIds() const { return m_impl->acceptedJobIds; }

const std::vector<std::string>& QtPrinter::writtenFiles() const { return m_impl->writtenFiles; }

int QtPrinter::lastJobId() const {
    return m_impl->acceptedJobIds.empty() ? 0 : m_impl->acceptedJobIds.back();
}

std::string QtPrinter::lastOutputFile() const {
    return m_impl->writtenFiles.empty() ? std::string() : m_impl->writtenFiles.back();
}

}  // namespace horomi
