#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <cups/cups.h>
#include <signal.h>

#include "messages/cause.h"
#include "platform/cups/request_watchdog.h"
#include "platform/cups/timeouts.h"
#include "platform/print_login.h"

namespace horomi {

struct LoginRound;

// The connection to the print server under the job submitter and the
// questions (job_submitter.cpp, questions.cpp): internal to platform/.
namespace cups {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpHandle = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using Message = std::unique_ptr<ipp_t, IppDelete>;

// Whether an IPP status is an error (the "successful-ok" range passed).
bool isFailure(ipp_status_t status);

// The server's own words about the last request; empty when it gave none.
std::string serverWords(ipp_t* response);

// Where the server is, as the constructing thread's libcups settings say.
struct ServerAddress {
    std::string host = cupsServer();
    int port = ippPort();
    http_encryption_t encryption = cupsEncryption();
    std::string user = cupsUser();

    // A unix socket by its path, a host by name and port when not the usual.
    std::string name() const;
    bool isSocket() const { return host.starts_with('/'); }
    // Whether connecting needs a lookup of the name first.
    bool isName() const;
};

// A server that closes the connection while we write would otherwise end the
// program with SIGPIPE; blocked, the write fails with EPIPE instead. A
// SIGPIPE raised meanwhile is taken off the thread before it is unblocked.
// Blocks for the thread that makes it, for its scope.
class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    static bool pending();
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

// How far the answer to a request came (defined with the reading of it).
enum class Answer;

// One connection to the server, every wait on it bounded by the Timeouts,
// by endAllBy and by the cancel flag watched. It opens the connection when a
// request needs one, asks for a login through the AskLogin given (none: a
// server that wants one is refused) and keeps a login the server took for
// the rest of the program.
//
// Not thread-safe: make it, use it and destroy it on one thread, the one
// whose libcups settings name the server (ServerAddress{} reads them) and which
// sends every request; libcups' password callback runs on that thread too.
// It has no mutex of its own: the only state another thread (the watchdog's
// watcher) sees is the armed request or connect of its RequestWatchdog,
// guarded there by RequestWatchdog's own mutex. A SigpipeBlock should be alive
// on that thread while it writes.
class IppConnection {
public:
    IppConnection(ServerAddress server, const std::atomic<bool>& cancel, const Timeouts& timeouts,
                  const AskLogin* askLogin = nullptr);
    ~IppConnection();
    IppConnection(const IppConnection&) = delete;
    IppConnection& operator=(const IppConnection&) = delete;

    const ServerAddress& server() const { return m_server; }
    void drop() { m_http.reset(); }
    bool cancelled() const { return m_cancel->load(); }
    // The requests that follow look at another cancel flag.
    void watchCancel(const std::atomic<bool>& cancel) { m_cancel = &cancel; }
    // No request ends later than this.
    void endAllBy(SteadyClock::time_point end) { m_overallEnd = end; }
    // After a failed exchange: whether the request's body had gone out whole.
    bool bodySent() const { return m_bodySent; }
    // After a failed exchange: whether the server answered it with a refusal
    // (a login it wanted, a request it forbids): it answers, then.
    bool refused() const { return m_refused; }
    // The answer came: whatever it says, the document is not in doubt.
    void answered() { m_bodySent = false; }

    // Opens the connection unless one is open and still usable.
    void ensureOpen();

    // Sends a request followed by `body` and returns the server's answer.
    // Throws when no answer came; `asked` names the request (and the queue it
    // asks about) for the message.
    // The answer may still carry an IPP error.
    //
    // The request is written here rather than by cupsSendRequest, whose
    // waits for "100 Continue" and whose reconnects ignore the timeout
    // callback and the cancel flag.
    Message exchange(ipp_t* request, const char* resource, std::span<const std::byte> body,
                     const ErrorDetails& asked);

    // Fetches a file of the server and drops it; false when the server said
    // no such file. Throws as exchange does when no answer came.
    bool fetch(const char* resource, const ErrorDetails& asked);

private:
    std::vector<std::string> lookUp(SteadyClock::time_point end);
    int connect(http_addrlist_t* addresses, SteadyClock::time_point end);
    [[noreturn]] void notConnected(int error, SteadyClock::time_point end) const;
    void loginWorked();
    void arm();
    void setAuthorization();
    bool loggedIn(LoginRound& login, const char* method, const char* resource);
    Message post(ipp_t* request, const char* resource, std::span<const std::byte> body,
                 Answer& answer);
    bool usable() const;
    [[noreturn]] void failed(const ErrorDetails& asked, std::span<const std::byte> body,
                             Answer answer, const LoginRound& login);

    ServerAddress m_server;
    Timeouts m_timeouts;
    const std::atomic<bool>* m_cancel;
    const AskLogin* m_askLogin;
    SteadyClock::time_point m_overallEnd = SteadyClock::time_point::max();
    bool m_bodySent = false;  // the last request's document went out whole
    std::string m_auth;       // the login's authorization, for a new connection
    bool m_rememberOnSuccess = false;
    bool m_refused = false;  // the last failed request got an HTTP refusal
    RequestWatchdog m_watchdog;
    HttpHandle m_http;  // after m_watchdog, which its callback uses
};

}  // namespace cups
}  // namespace horomi
