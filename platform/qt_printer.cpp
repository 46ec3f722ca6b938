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

#include "platform/print_server.h"
#include "platform/queue_lookup.h"
#include "printing/error.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_printer.h"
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

// More numbered files than anyone keeps beside one name: past this the
// folder is taken as unwritable rather than searched for ever.
constexpr int kMaxNumberedFiles = 100000;

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The n-th name of a chosen file (n from 1): the chosen name, then
// "sheet-2.pdf", "sheet-3.pdf", ... beside it.
QString numberedFileName(const QString& chosen, int n) {
    if (n <= 1) {
        return chosen;
    }
    const QFileInfo info(chosen);
    QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty()) {
        name += QLatin1Char('.') + info.suffix();
    }
    return info.dir().filePath(name);
}

// Writes each document to a file of its own: the chosen name if it is free,
// else the next free numbered name. A file that exists is never opened.
class FileSink final : public PdfJobSink {
public:
    FileSink(QString chosen, std::function<void(const std::string&)> written)
        : m_chosen(std::move(chosen)), m_written(std::move(written)) {}

    void beginCommand() override { m_next = 1; }

    void write(std::span<const std::byte> pdf) override {
        QFile file;
        for (;; ++m_next) {
            if (m_next > kMaxNumberedFiles) {
                fail(m_chosen);
            }
            file.setFileName(numberedFileName(m_chosen, m_next));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                break;
            }
            if (!QFileInfo::exists(file.fileName())) {
                fail(file.fileName());
            }
        }
        ++m_next;
        const auto size = static_cast<qint64>(pdf.size());
        const bool whole = file.write(reinterpret_cast<const char*>(pdf.data()), size) == size &&
                           file.flush();
        file.close();
        if (!whole || file.error() != QFileDevice::NoError) {
            file.remove();
            fail(file.fileName());
        }
        m_written(toUtf8(file.fileName()));
    }

private:
    [[noreturn]] static void fail(const QString& name) {
        throw Error("ファイル「" + toUtf8(name) + "」に書き込めません");
    }

    QString m_chosen;
    std::function<void(const std::string&)> m_written;
    int m_next = 1;
};

#if HOROMI_USE_CUPS
// Hands each document to a print queue through one session, on a thread of
// its own: write() returns as soon as the document is handed over, so that
// the next sheet is drawn while this one is sent, and one more may wait its
// turn. Jobs go one at a time, in order. After a failure nothing more is
// sent: the failure is thrown by the next write() or by finish().
class QueueSink final : public PdfJobSink {
public:
    QueueSink(std::string queue, const std::atomic<bool>& cancel,
              std::function<void(int)> accepted)
        : m_accepted(std::move(accepted)),
          m_thread([this, queue = std::move(queue), &cancel] { run(queue, cancel); }) {}

    // The job under way is finished or, on cancel, cancelled on the server;
    // one still waiting its turn is not sent.
    ~QueueSink() override {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void write(std::span<const std::byte> pdf) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_waiting || m_failure; });
        rethrowFailure();
        m_next.assign(pdf.begin(), pdf.end());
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
    void rethrowFailure() {
        if (m_failure) {
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        }
    }

    void run(const std::string& queue, const std::atomic<bool>& cancel) {
        // Made here: the session belongs to the thread that uses it.
        std::optional<CupsSession> session;
        std::vector<std::byte> sending;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_waiting || m_stop; });
                if (!m_waiting) {
                    return;
                }
                sending.swap(m_next);
                m_waiting = false;
                m_sending = true;
            }
            m_wake.notify_all();  // the next document may be handed over now
            std::exception_ptr failure;
            int job = 0;
            try {
                if (!session) {
                    session.emplace(queue, cancel);
                }
                job = session->submit(sending);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) {
                m_accepted(job);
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

    std::function<void(int)> m_accepted;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::byte> m_next;  // handed over, waiting its turn
    bool m_waiting = false;
    bool m_sending = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts using the members above at once
};
#endif

}  // namespace

PdfPageGeometry pdfPageGeometry(const QPrinter& settings) {
    const QPageLayout layout = settings.pageLayout();
    const QRect paper = layout.fullRectPoints();
    const int resolution = settings.resolution();
    const QRect area = layout.paintRectPixels(resolution);
    return {static_cast<double>(paper.width()), static_cast<double>(paper.height()), resolution,
            {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}};
}

struct QtPrinter::Impl {
    // Where the jobs of a run go, read from the settings at its first sheet.
    struct Target {
        PdfPageGeometry geometry;
        QString file;       // a file chosen in the settings, else empty
        std::string queue;  // else the queue the jobs go to
    };

    explicit Impl(const PdfPictureSet& pictureSet) : printer(makeSettings()), pictures(pictureSet) {
        // The pictures are encoded once a run; start now, so that the first
        // sheet does not wait for it.
        warmUp = std::thread([this] {
#if HOROMI_USE_CUPS
            // The default queue as the program finds it at start: if the
            // server is gone by the time a sheet is printed, the sheet goes
            // there and the user learns that the server is gone.
            try {
                if (std::optional<std::string> queue = defaultQueue(kQuickTimeouts, closing)) {
                    rememberDefault(*queue);
                }
            } catch (...) {
                // Looked up again when a run needs it.
            }
#endif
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
    }

    // A program closed at once does not wait for the print server's answer.
    ~Impl() {
        closing.store(true);
        awaitStartup();
    }

    void rememberDefault(const std::string& queue) {
        const std::lock_guard<std::mutex> lock(defaultMutex);
        knownDefault = queue;
    }
    std::optional<std::string> rememberedDefault() {
        const std::lock_guard<std::mutex> lock(defaultMutex);
        return knownDefault;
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
        return progress != nullptr ? progress->cancelRequested : neverCancelled;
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
            if (std::optional<std::string> fallback = defaultQueue(kRunTimeouts, cancel)) {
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
        queueSink = std::make_unique<QueueSink>(t.queue, cancelFlag(progress), [this](int id) {
            {
                const std::lock_guard<std::mutex> lock(acceptedMutex);
                acceptedJobIds.push_back(id);
            }
            delivered();
        });
        job = std::make_unique<PdfPrinter>(t.geometry, pictures, *queueSink);
#else
        static_cast<void>(progress);
        // Windows: Qt's native engine hands the job to the system's spooler.
        printer->setPrinterName(QString::fromStdString(t.queue));
        job = std::make_unique<PainterPrinter>(*printer, delivered);
#endif
        return *job;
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
    std::atomic<bool> closing{false};
    std::thread warmUp;
    std::mutex keptMutex;
    std::string kept;  // a queue kept from an earlier session
    std::string gone;  // the kept queue a sheet found lost, until taken
    std::mutex defaultMutex;
    std::optional<std::string> knownDefault;
    const std::atomic<bool> neverCancelled{false};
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
    m_impl->current.reset();
    m_impl->acceptedJobIds.clear();
    m_impl->writtenFiles.clear();
}

void QtPrinter::endRun() noexcept {
    m_impl->finishSinks();
    m_impl->current.reset();
    SheetPrinter::endRun();
}

std::int32_t QtPrinter::pageHeight() {
    return m_impl->target(progress()).geometry.printableArea.height();
}

std::int32_t QtPrinter::pageWidth() {
    return m_impl->target(progress()).geometry.printableArea.width();
}

void QtPrinter::beginCommand(std::int32_t plannedSheets) {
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
    m_impl->jobPrinter(progress()).beginDoc();
}

void QtPrinter::beginCompanionDoc() { m_impl->jobPrinter(progress()).beginDoc(); }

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
