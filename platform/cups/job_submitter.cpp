/*
 * Sends PDF documents to one print queue over a connection kept between calls, and returns the job
 * id the server gives. The first submit, and the first after a failure, asks whether the queue
 * exists and accepts jobs; then the document is sent, and sent again after growing pauses while
 * the server answers that it is full. The outer submit wraps the inner one: on failure it notes
 * whether the document may have got through, drops the connection and makes the next call start
 * from the queue question.
 */
#include "platform/cups/job_submitter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <cups/cups.h>

#include "platform/cups/ipp_connection.h"
#include "platform/cups/requests.h"
#include "platform/queue_name.h"
#include "printing/error.h"
#include "printing/run_progress.h"

namespace horomi {
namespace {

using cups::IppConnection;
using cups::isFailure;
using cups::Message;
using cups::ServerAddress;
using cups::serverWords;
using cups::SigpipeBlock;
using std::chrono::milliseconds;

// Refusals that last only until the queue or the server has room again.
bool busyForNow(ipp_t* response) {
    // These three statuses mean "busy" by themselves; "not possible" has many causes, so it counts
    // only when the server's message names too many jobs. Other statuses are left for jobIdOf to
    // judge.
    const ipp_status_t status = ippGetStatusCode(response);
    if (status == IPP_STATUS_ERROR_BUSY || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
        status == IPP_STATUS_ERROR_TOO_MANY_JOBS) {
        return true;
    }
    if (status != IPP_STATUS_ERROR_NOT_POSSIBLE) {
        return false;
    }
    // CUPS refuses a job past its limit of active jobs with "not possible"
    // and these words.
    std::string words;
    if (ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT)) {
        const char* text = ippGetString(message, 0, nullptr);
        // A std::string must not be assigned a null pointer, so a missing text becomes an empty
        // one and matches nothing below.
        words = text != nullptr ? text : "";
    }
    // Lower-casing makes the search ignore case: "Too many active jobs." matches. The unsigned
    // char parameter matters because std::tolower is undefined for negative values.
    std::transform(words.begin(), words.end(), words.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return words.find("too many active jobs") != std::string::npos ||
           words.find("too many jobs") != std::string::npos;
}

// Sets a flag for as long as it lives.
class ScopedFlag {
public:
    // A null flag is allowed and makes the object do nothing, so callers need not ask for the
    // waiting state. Otherwise the flag has to outlive this object.
    explicit ScopedFlag(std::atomic<bool>* flag) : m_flag(flag) {
        if (m_flag != nullptr) {
            m_flag->store(true);
        }
    }
    ~ScopedFlag() {
        if (m_flag != nullptr) {
            m_flag->store(false);
        }
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    std::atomic<bool>* m_flag;
};

}  // namespace

struct CupsJobSubmitter::Impl {
    Impl(std::string queueText, const std::atomic<bool>& cancelFlag,
         SubmitterOptions submitterOptions)
        : options(std::move(submitterOptions)),
          queue(std::move(queueText)),
          name(queueWithoutInstance(queue)),
          cancel(&cancelFlag),
          connection(ServerAddress{}, cancelFlag, options.timeouts, &options.askLogin),
          resource(cups::printerResource(name)) {}

    // words: the server's reason, or empty.
    [[noreturn]] void notAccepting(std::string words) {
        throw Error(Cause::QueueNotAccepting, {.queue = queue, .words = std::move(words)});
    }
    [[noreturn]] void notFound() { throw Error(Cause::QueueNotFound, {.queue = queue}); }

    // Asks whether the queue exists and accepts jobs.
    void checkQueue() {
        Message request = cups::printerAttributesRequest(
            connection, name, {"printer-is-accepting-jobs", "printer-state-message"});
        Message response = connection.exchange(request.get(), resource.c_str(), {},
                                               {.queue = queue, .request = Request::Queue});
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            notFound();
        }
        if (isFailure(status)) {
            throw Error(Cause::QueueQuestionRefused, {.server = connection.server().name(),
                                                      .queue = queue,
                                                      .words = serverWords(response.get())});
        }
        ipp_attribute_t* accepting =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        // Only an explicit "false" stops the run; a server that leaves the attribute out is taken
        // to accept jobs.
        if (accepting != nullptr && !ippGetBoolean(accepting, 0)) {
            std::string words;
            if (ipp_attribute_t* message =
                    ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
                const char* text = ippGetString(message, 0, nullptr);
                if (text != nullptr && *text != '\0') {
                    words = text;
                }
            }
            notAccepting(words);
        }
    }

    // Waits `pause` unless cancel comes first.
    void pauseFor(milliseconds pause) {
        // Sleeps in slices of at most one poll interval, so that a cancel is noticed within about
        // that time rather than after the whole pause.
        const auto end = SteadyClock::now() + pause;
        while (SteadyClock::now() < end) {
            if (cancel->load()) {
                throw RunCancelled();
            }
            // The extra millisecond makes up for duration_cast rounding towards zero: with 0.4 ms
            // left the sleep would be 0 ms and the loop would spin, whereas 1.4 ms gives 1 ms.
            std::this_thread::sleep_for(
                std::min(options.timeouts.poll, std::chrono::duration_cast<milliseconds>(
                                                    end - SteadyClock::now() + milliseconds(1))));
        }
    }

    int submit(std::span<const std::byte> pdf, Document kind) {
        // An answer sheet goes even once cancel is requested.
        connection.watchCancel(kind == Document::AnswerSheet ? kNeverCancelled : *cancel);
        if (kind == Document::Sheet && cancel->load()) {
            throw RunCancelled();
        }
        // The queue is asked about once, not before each document. The flag is set only after
        // checkQueue returns, so a check that throws is repeated by the next submit.
        if (!checked) {
            checkQueue();
            checked = true;
        }
        // Empty until the first busy answer, so the waiting flag is raised only for a real wait;
        // its destructor lowers the flag on return and on a throw alike.
        std::optional<ScopedFlag> waiting;
        milliseconds pause = options.firstPause;
        for (;;) {
            Message request = cups::printJobRequest(connection, name);
            Message response = connection.exchange(request.get(), resource.c_str(), pdf,
                                                   {.request = Request::SendDocument});
            // Has to come before the wait below: the server has answered for this copy of the
            // document, so a cancel during the pause must not report that it may still print.
            connection.answered();
            if (busyForNow(response.get())) {
                // The queue is full for now: wait for room, and stop only on cancel.
                if (!waiting) {
                    // Done once per wait, since a second emplace would destroy the first
                    // ScopedFlag and lower the flag for a moment.
                    waiting.emplace(options.waitingForRoom);
                }
                pauseFor(pause);
                // The pause doubles up to its limit: a first pause of 1 s and a longest of 5 s
                // would give 1, 2, 4, 5, 5 seconds.
                pause = std::min(pause * 2, options.longestPause);
                continue;
            }
            return jobIdOf(response.get());
        }
    }

    // The id the server gave the job it answered for; throws its refusal.
    int jobIdOf(ipp_t* response) {
        // The two statuses with causes of their own are picked out before isFailure, which would
        // otherwise report them as a plain JobRefused.
        const ipp_status_t status = ippGetStatusCode(response);
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            notFound();
        }
        if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
            notAccepting(serverWords(response));
        }
        if (isFailure(status)) {
            throw Error(Cause::JobRefused, {.queue = queue, .words = serverWords(response)});
        }
        ipp_attribute_t* job = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
        // Job ids start at 1, so zero or a negative number is treated like a missing id.
        if (job == nullptr || ippGetInteger(job, 0) <= 0) {
            throw Error(Cause::NoJobId, {.server = connection.server().name()});
        }
        return ippGetInteger(job, 0);
    }

    // The order of these members matters, as they are initialised in it: name is made from queue,
    // connection takes its timeouts and a pointer to askLogin from options, and resource is made
    // from name.
    SubmitterOptions options;
    std::string queue;  // as given, for messages
    std::string name;   // without the instance
    const std::atomic<bool>* cancel;
    IppConnection connection;
    std::string resource;
    bool checked = false;
    bool mayPrint = false;  // the last failed document reached the server whole
};

CupsJobSubmitter::CupsJobSubmitter(std::string queue, const std::atomic<bool>& cancel,
                                   SubmitterOptions options)
    : m_impl(std::make_unique<Impl>(std::move(queue), cancel, std::move(options))) {}

CupsJobSubmitter::~CupsJobSubmitter() = default;

int CupsJobSubmitter::submit(std::span<const std::byte> pdf, Document kind) {
    // Declared outside the try block so that it also covers dropping the connection in the
    // handlers.
    SigpipeBlock sigpipe;
    // Cleared first, so that documentMayPrint speaks of the latest submit and not of an earlier
    // failure.
    m_impl->mayPrint = false;
    try {
        return m_impl->submit(pdf, kind);
    } catch (const Error& error) {
        // Whatever failed, the next submit starts afresh and asks again.
        m_impl->mayPrint = m_impl->connection.bodySent();
        m_impl->checked = false;
        m_impl->connection.drop();
        throw Error(Cause::JobNotSentBecause, {.detail = error.what()});
    } catch (const RunCancelled&) {
        // Same clean-up as for an Error, but the cancel is passed on unchanged instead of being
        // wrapped as JobNotSentBecause, so callers can tell the two apart.
        m_impl->mayPrint = m_impl->connection.bodySent();
        m_impl->checked = false;
        m_impl->connection.drop();
        throw;
    }
}

bool CupsJobSubmitter::documentMayPrint() const { return m_impl->mayPrint; }

}  // namespace horomi
