#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "printing/error.h"

namespace horomi {

// No print server runs where the settings point: nothing listens there, or
// it refused the connection.
class PrintServerUnreachable : public Error {
public:
    using Error::Error;
};

// How long the print server may keep us waiting. Every wait looks at the
// cancel flag once per `poll`.
struct Timeouts {
    std::chrono::milliseconds connect;  // until the connection is open
    // A request without progress: no piece of its document taken (64 KiB
    // each) and no answer.
    std::chrono::milliseconds stall;
    std::chrono::milliseconds poll;
};

// The bounds of a print run on its worker thread.
inline constexpr Timeouts kRunTimeouts{std::chrono::seconds(5), std::chrono::seconds(15),
                                       std::chrono::milliseconds(200)};
// The bounds of the quick questions the window's thread asks.
inline constexpr Timeouts kQuickTimeouts{std::chrono::seconds(1), std::chrono::seconds(2),
                                         std::chrono::milliseconds(100)};

// The connection of one print run to one queue of the print server the
// environment names (CUPS_SERVER, client.conf, else the local scheduler, as
// seen by the thread that constructs it). Create it on the run's worker
// thread and use it only there; it opens its connection and checks the queue
// on the first submit, and again after a failure.
//
// Every wait is bounded by the Timeouts and ends early when `cancel` becomes
// true; the wait then throws RunCancelled. A document is sent as a single
// request, so the server holds a job only once its whole document arrived:
// a failure or a cancel never leaves half a sheet on the server. A document
// that was sent whole before the failure or cancel may still print.
//
// Failures throw Error with a message for the user, "印刷ジョブを送信できません
// でした: " and the cause, which names the server or the queue and what went
// wrong; the server's own words, if any, follow in parentheses. "name/instance" names an instance of a
// queue; the server is asked about the name. The queue name is passed to the
// server as an argument only, so any text is safe.
class CupsSession {
public:
    CupsSession(std::string queue, const std::atomic<bool>& cancel,
                const Timeouts& timeouts = kRunTimeouts);
    ~CupsSession();
    CupsSession(const CupsSession&) = delete;
    CupsSession& operator=(const CupsSession&) = delete;

    // Submits a PDF document as one job and returns the job id the server
    // gave it.
    int submit(std::span<const std::byte> pdf);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The server's default queue; nullopt when it has none. Throws Error when
// the server does not answer within the bounds.
std::optional<std::string> defaultQueue(const Timeouts& timeouts = kQuickTimeouts);
// The same for a print run: its waits also end when cancel becomes true
// (RunCancelled).
std::optional<std::string> defaultQueue(const Timeouts& timeouts, const std::atomic<bool>& cancel);

// Whether the print server answers a request within `bound` in all. Ask this
// before letting anything enumerate printers without bounds, so that a hung
// server shows as no printers rather than a frozen window.
bool printServerAnswers(std::chrono::milliseconds bound);

}  // namespace horomi
