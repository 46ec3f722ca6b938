#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "platform/job_submitter.h"
#include "platform/thread_annotations.h"
#include "printing/pdf_writer.h"

namespace horomi {

// Hands each document to a print queue on a thread of its own: write()
// returns as soon as the document is handed over, so that the next sheet is
// drawn while this one is sent, and one more may wait its turn. Jobs go one
// at a time, in order. After a failure nothing more is sent: the failure is
// thrown by the next write() or by finish(). An answer sheet whose sheet the
// queue accepted goes even after cancel; one whose sheet did not get there
// is not sent. An answer sheet that fails is named in the failure
// (AnswerSheetNotPrinted).
//
// nextIs, write and finish are called from one thread, the writer; the
// sender thread only calls the submitter and the reports.
class QueueSender final : public PdfJobSink {
public:
    // Called on the sender thread at the first document, so that the
    // submitter belongs to the thread that uses it.
    using MakeSubmitter = std::function<std::unique_ptr<JobSubmitter>()>;

    // Called on the sender thread.
    struct Reports {
        std::function<void(int)> accepted;  // a job id
        std::function<void()> mayPrint;     // a document whose answer did not come
    };

    QueueSender(MakeSubmitter makeSubmitter, Reports reports);
    // The job under way is finished (or ends on cancel, as the submitter
    // does); one still waiting its turn is not sent, unless it is the answer
    // sheet of a sheet the queue accepted.
    ~QueueSender() override;
    QueueSender(const QueueSender&) = delete;
    QueueSender& operator=(const QueueSender&) = delete;

    // What the next document written is: a sheet, or the answer sheet of
    // the sheet-th sheet of the command.
    void nextIs(Document kind, std::int64_t sheet);

    void write(std::span<const std::byte> pdf) override EXCLUDES(m_mutex);

    // Waits until every document handed over is sent; throws the failure.
    void finish() EXCLUDES(m_mutex);

private:
    struct Item {
        std::vector<std::byte> bytes;
        Document kind = Document::Sheet;
        std::int64_t sheet = 0;
    };

    void rethrowFailure() REQUIRES(m_mutex);
    void run() EXCLUDES(m_mutex);
    // Takes the next document into `sending`; false once stopped with none.
    bool take(Item& sending) EXCLUDES(m_mutex);
    // Sends one document; returns its job id (0: not sent) and its failure.
    int send(const Item& item, bool sheetAccepted, std::exception_ptr& failure);

    const MakeSubmitter m_makeSubmitter;
    const Reports m_reports;
    std::unique_ptr<JobSubmitter> m_submitter;  // the sender thread's
    Document m_nextKind = Document::Sheet;      // the writer's
    std::int64_t m_nextSheet = 0;               // the writer's

    // Guards the hand-over between the writer and the sender thread.
    Mutex m_mutex;
    std::condition_variable m_wake;
    Item m_next GUARDED_BY(m_mutex);  // handed over, waiting its turn
    bool m_waiting GUARDED_BY(m_mutex) = false;
    bool m_sending GUARDED_BY(m_mutex) = false;
    bool m_stop GUARDED_BY(m_mutex) = false;
    std::exception_ptr m_failure GUARDED_BY(m_mutex);
    std::thread m_thread;  // last: it starts using the members above at once
};

}  // namespace horomi
