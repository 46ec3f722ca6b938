#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/job_submitter.h"
#include "platform/print_login.h"
#include "printing/error.h"

namespace horomi {

// No print server runs where the settings point: nothing listens there, or
// it refused the connection.
class PrintServerUnreachable : public Error {
public:
    using Error::Error;
};

// How long the print server may keep us waiting. Every wait looks at the
// cancel flag at least once per `poll`.
struct Timeouts {
    // Until the connection is open, the lookup of the server's name included.
    std::chrono::milliseconds connect;
    // One request, from its first byte sent to the last byte of its answer,
    // however slowly the bytes come. A login asked meanwhile does not count.
    std::chrono::milliseconds request;
    std::chrono::milliseconds poll;
};

// The bounds of a print run on its worker thread.
inline constexpr Timeouts kRunTimeouts{std::chrono::seconds(5), std::chrono::seconds(15),
                                       std::chrono::milliseconds(200)};
// The bounds of the quick questions the window's thread asks.
inline constexpr Timeouts kQuickTimeouts{std::chrono::seconds(1), std::chrono::seconds(2),
                                         std::chrono::milliseconds(100)};

// How a session talks to the server beyond its bounds.
struct SessionOptions {
    Timeouts timeouts = kRunTimeouts;
    // Asked when the server wants a login; none: such a server is refused.
    AskLogin askLogin;
    // True while the session waits for room in a full or busy queue.
    std::atomic<bool>* waitingForRoom = nullptr;
    // The pauses between tries at a full queue: the first, doubling up to
    // the longest.
    std::chrono::milliseconds firstPause = std::chrono::seconds(1);
    std::chrono::milliseconds longestPause = std::chrono::seconds(10);
};

// The connection of one print run to one queue of the print server the
// environment names (CUPS_SERVER, client.conf, else the local scheduler, as
// seen by the thread that constructs it). Create it on the run's worker
// thread and use it only there (not for use from two threads); it opens its connection and checks
// the queue on the first submit, and again after a failure.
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
// A server that asks for a login gets one from SessionOptions::askLogin, at
// most three tries a request; libcups never reads the terminal. A queue that
// is full or a server that is busy for now (server-error-busy,
// -service-unavailable, -too-many-jobs, "too many (active) jobs") is asked
// again after a pause growing from firstPause to longestPause, each try
// under the request bound, until it takes the job or cancel is requested.
//
// Failures throw Error with a message for the user, "印刷ジョブを送信できません
// でした: " and the cause, which names the server or the queue and what went
// wrong; the server's own words, if any, follow in parentheses. "name/instance" names an instance
// of a queue; the server is asked about the name. The queue name is passed to the server as an
// argument only, so any text is safe.
class CupsSession final : public JobSubmitter {
public:
    CupsSession(std::string queue, const std::atomic<bool>& cancel, SessionOptions options = {});
    CupsSession(std::string queue, const std::atomic<bool>& cancel, const Timeouts& timeouts);
    ~CupsSession() override;
    CupsSession(const CupsSession&) = delete;
    CupsSession& operator=(const CupsSession&) = delete;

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

// The server's default queue; nullopt when it has none. Throws Error when
// the server does not answer within the bounds.
std::optional<std::string> defaultQueue(const Timeouts& timeouts = kQuickTimeouts);
// The same for a print run: its waits also end when cancel becomes true
// (RunCancelled).
std::optional<std::string> defaultQueue(const Timeouts& timeouts, const std::atomic<bool>& cancel,
                                        const AskLogin& askLogin = {});

// Whether the print server still has a queue ("name" or "name/instance"):
// nullopt when it does not answer within the bounds. Its waits end when
// cancel becomes true (RunCancelled); a server that refuses the question (a
// login declined or refused) throws its Error.
std::optional<bool> queueExists(const std::string& queue, const Timeouts& timeouts,
                                const std::atomic<bool>& cancel, const AskLogin& askLogin = {});

// Whether the print server answers a request within `bound` in all. Ask this
// before letting anything enumerate printers without bounds, so that a hung
// server shows as no printers rather than a frozen window.
bool printServerAnswers(std::chrono::milliseconds bound);

// Whether the print server answers, within `bound` in all, every question
// the printer settings dialog will ask it: the list of printers and the
// default (cupsGetDests), and for each printer its attributes
// (cupsGetNamedDest) and its PPD file with the options and paper sizes
// (cupsGetPPD). A server that answers only some of them: false.
bool printerSettingsAnswered(std::chrono::milliseconds bound);

// The lookup of the print server's host name: its numeric addresses
// ("192.0.2.7", "2001:db8::7"), none when the name is unknown. It may block
// for as long as the name service takes: each lookup runs on a thread of its
// own that the caller stops waiting for at the connect bound or on cancel,
// and that ends by itself. The system's resolver unless replaced; an empty
// function puts it back. Numeric addresses, "localhost" and unix sockets are
// never looked up.
using HostLookup = std::function<std::vector<std::string>(const std::string& host)>;
void setHostLookup(HostLookup lookup);

// Makes libcups refuse, on the calling thread, every request for a password
// that a server makes outside a session, rather than ask on the terminal.
void refuseTerminalLogins();

}  // namespace horomi
