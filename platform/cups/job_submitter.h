#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/cups/timeouts.h"
#include "platform/job_submitter.h"
#include "platform/print_login.h"

namespace horomi {

// How a submitter talks to the server beyond its bounds.
struct SubmitterOptions {
    Timeouts timeouts = kRunTimeouts;
    // Asked when the server wants a login; none: such a server is refused.
    AskLogin askLogin;
    // True while the submitter waits for room in a full or busy queue.
    std::atomic<bool>* waitingForRoom = nullptr;
    // The pauses between tries at a full queue: the first, doubling up to
    // the longest.
    std::chrono::milliseconds firstPause = std::chrono::seconds(1);
    std::chrono::milliseconds longestPause = std::chrono::seconds(10);
};

// The connection of one print run to one queue of the print server the
// environment names (CUPS_SERVER, client.conf, else the local scheduler, as
// seen by the thread that constructs it). Create it on the run's worker
// thread and use it only there (not for use from two threads); it opens its
// connection and checks the queue on the first submit, and again after a
// failure.
//
// Every wait is bounded by the Timeouts and ends early when `cancel` becomes
// true; the wait then throws RunCancelled. A document is sent as a single
// request, so the server holds a job only once its whole document arrived:
// a failure or a cancel never leaves half a sheet on the server. A document
// that was sent whole but whose answer did not come (no answer in time, the
// connection closed, an answer that cannot be read) may still print: the
// message says so ("このシートはあとで印刷されることがあります") and
// documentMayPrint() tells it after the failure.
//
// A server that asks for a login gets one from SubmitterOptions::askLogin, at
// most three tries a request; libcups never reads the terminal. A queue that
// is full or a server that is busy for now (server-error-busy,
// -service-unavailable, -too-many-jobs, "too many (active) jobs") is asked
// again after a pause growing from firstPause to longestPause, each try
// under the request bound, until it takes the job or cancel is requested.
//
// Failures throw Error with a message for the user, "印刷ジョブを送信できません
// でした: " and the cause, which names the server or the queue and what went
// wrong; the server's own words, if any, follow in parentheses.
// "name/instance" names an instance of a queue; the server is asked about the
// name. The queue name is passed to the server as an argument only, so any
// text is safe.
class CupsJobSubmitter final : public JobSubmitter {
public:
    CupsJobSubmitter(std::string queue, const std::atomic<bool>& cancel,
                     SubmitterOptions options = {});
    ~CupsJobSubmitter() override;
    CupsJobSubmitter(const CupsJobSubmitter&) = delete;
    CupsJobSubmitter& operator=(const CupsJobSubmitter&) = delete;

    // Submits a PDF document as one job and returns the job id the server
    // gave it.
    int submit(std::span<const std::byte> pdf, Document kind = Document::Sheet) override;

    // After a submit that threw (an Error or RunCancelled): whether the
    // server had received the whole document, so that it may print.
    bool documentMayPrint() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace horomi
