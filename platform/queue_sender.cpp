/*
 * Passes documents from the writer to one sender thread through a single slot, m_next: m_waiting
 * marks it full, m_sending marks a document on its way. write fills the slot, take empties it,
 * send submits, and run records a failure for write or finish to rethrow. Both sides wait on one
 * condition variable, so every wait rechecks its own condition in a loop.
 */
#include "platform/queue_sender.h"

#include <utility>

#include "printing/error.h"
#include "printing/print_worksheets.h"

namespace horomi {

QueueSender::QueueSender(MakeSubmitter makeSubmitter, Reports reports)
    : m_makeSubmitter(std::move(makeSubmitter)),
      m_reports(std::move(reports)),
      m_thread([this] { run(); }) {}

QueueSender::~QueueSender() {
    {
        const MutexLock lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void QueueSender::nextIs(Document kind, std::int64_t sheet) {
    m_nextKind = kind;
    m_nextSheet = sheet;
}

void QueueSender::write(std::span<const std::byte> pdf) {
    {
        MutexLock lock(m_mutex);
        while (m_waiting && !m_failure) {
            lock.wait(m_wake);
        }
        rethrowFailure();
        m_next.bytes.assign(pdf.begin(), pdf.end());
        m_next.kind = m_nextKind;
        m_next.sheet = m_nextSheet;
        m_waiting = true;
    }
    m_wake.notify_all();
}

void QueueSender::finish() {
    MutexLock lock(m_mutex);
    while ((m_waiting || m_sending) && !m_failure) {
        lock.wait(m_wake);
    }
    rethrowFailure();
}

void QueueSender::rethrowFailure() {
    if (m_failure) {
        // Cleared as it is thrown, so one failure is reported once.
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    }
}

bool QueueSender::take(Item& sending) {
    {
        MutexLock lock(m_mutex);
        while (!m_waiting && !m_stop) {
            lock.wait(m_wake);
        }
        // A stop ends the loop only when the slot is empty; a document already in it still goes to
        // send.
        if (!m_waiting) {
            return false;
        }
        std::swap(sending, m_next);
        m_waiting = false;
        // Set under the same lock that clears m_waiting, or finish could see both false and return
        // before this document is sent.
        m_sending = true;
    }
    m_wake.notify_all();  // the next document may be handed over now
    return true;
}

int QueueSender::send(const Item& item, bool sheetAccepted, std::exception_ptr& failure) {
    const bool answerSheet = item.kind == Document::AnswerSheet;
    // No failure is set here, because the sheet's own failure was already recorded.
    if (answerSheet && !sheetAccepted) {
        return 0;
    }
    int job = 0;
    try {
        if (!m_submitter) {
            m_submitter = m_makeSubmitter();
        }
        job = m_submitter->submit(item.bytes, item.kind);
    } catch (const Error& error) {
        failure = answerSheet ? std::make_exception_ptr(AnswerSheetNotPrinted(error, item.sheet))
                              : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && m_submitter && m_submitter->documentMayPrint() && m_reports.mayPrint) {
        m_reports.mayPrint();
    }
    return job;
}

void QueueSender::run() {
    Item sending;
    bool sheetAccepted = false;  // the last sheet is on the server
    while (take(sending)) {
        std::exception_ptr failure;
        const int job = send(sending, sheetAccepted, failure);
        if (sending.kind == Document::Sheet) {
            // Only sheets change this: a sheet given job 41 lets its answer sheet go, one that
            // ended with 0 holds it back.
            sheetAccepted = job > 0;
        }
        // Reported before m_sending is cleared, so when finish returns normally the accepted
        // callback has run for each accepted job.
        if (job > 0 && m_reports.accepted) {
            m_reports.accepted(job);
        }
        {
            const MutexLock lock(m_mutex);
            m_sending = false;
            if (failure) {
                m_failure = failure;
                m_waiting = false;  // the document after a failure is not sent
            }
        }
        m_wake.notify_all();
    }
    m_submitter.reset();  // ends on the thread that used it
}

}  // namespace horomi
