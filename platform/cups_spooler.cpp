#include "platform/cups_spooler.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <cups/cups.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "printing/error.h"

namespace horomi {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A document goes out in pieces of this size; each accepted piece counts as
// progress.
constexpr std::size_t kChunk = 64 * 1024;

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using Message = std::unique_ptr<ipp_t, IppDelete>;

std::string secondsText(milliseconds time) {
    const auto tenths = (time.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "." + std::to_string(tenths % 10);
    }
    return text + "秒";
}

bool isFailure(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

// The server's own words about the last request, for parentheses.
std::string serverWords(ipp_t* response) {
    const char* text = nullptr;
    if (response != nullptr) {
        if (ipp_attribute_t* message =
                ippFindAttribute(response, "status-message", IPP_TAG_TEXT)) {
            text = ippGetString(message, 0, nullptr);
        }
    }
    if ((text == nullptr || *text == '\0') && response != nullptr) {
        text = ippErrorString(ippGetStatusCode(response));
    }
    return text != nullptr && *text != '\0' ? "（" + std::string(text) + "）" : std::string();
}

// An answer read whole into memory, for ippReadIO.
struct MemorySource {
    std::span<const char> rest;
};

ssize_t readMemory(void* context, ipp_uchar_t* buffer, size_t length) {
    MemorySource& source = *static_cast<MemorySource*>(context);
    const std::size_t count = std::min(length, source.rest.size());
    std::memcpy(buffer, source.rest.data(), count);
    source.rest = source.rest.subspan(count);
    return static_cast<ssize_t>(count);
}

// Reads the answer to a request: its HTTP status, then its IPP message, taken
// in one piece and parsed from memory (libcups would fetch it from the socket
// a field at a time). Null when no whole answer came or its HTTP status is
// not OK; httpGetStatus then tells which.
Message readResponse(http_t* http) {
    http_status_t status = HTTP_STATUS_CONTINUE;
    while (status == HTTP_STATUS_CONTINUE && httpGetState(http) != HTTP_STATE_WAITING) {
        status = httpUpdate(http);
    }
    if (status != HTTP_STATUS_OK) {
        return nullptr;
    }
    std::vector<char> body;
    std::array<char, 4096> piece{};
    for (;;) {
        const ssize_t count = httpRead2(http, piece.data(), piece.size());
        if (count < 0) {
            return nullptr;
        }
        if (count == 0) {
            break;
        }
        body.insert(body.end(), piece.begin(), piece.begin() + count);
    }
    MemorySource source{body};
    Message response(ippNew());
    if (ippReadIO(&source, readMemory, 1, nullptr, response.get()) != IPP_STATE_DATA) {
        return nullptr;
    }
    return response;
}

// Where the server is, as the constructing thread's libcups settings say.
struct Server {
    std::string host = cupsServer();
    int port = ippPort();
    http_encryption_t encryption = cupsEncryption();
    std::string user = cupsUser();

    // A unix socket by its path, a host by name and port when not the usual.
    std::string name() const {
        if (host.starts_with('/') || port == IPP_PORT) {
            return host;
        }
        return host + ":" + std::to_string(port);
    }
    bool isSocket() const { return host.starts_with('/'); }
};

// What one wait shares with libcups' timeout callback, which libcups calls
// each time `poll` passes without data moving.
struct Watch {
    const std::atomic<bool>* cancel;
    Clock::duration stall;
    Clock::time_point since = Clock::now();
    enum class Outcome { Waiting, Cancelled, TimedOut } outcome = Outcome::Waiting;

    void start() {
        since = Clock::now();
        outcome = Outcome::Waiting;
    }
    void progress() { since = Clock::now(); }
};

int keepWaiting(http_t*, void* data) {
    Watch& watch = *static_cast<Watch*>(data);
    if (watch.outcome != Watch::Outcome::Waiting) {
        return 0;
    }
    if (watch.cancel->load()) {
        watch.outcome = Watch::Outcome::Cancelled;
        return 0;
    }
    if (Clock::now() - watch.since >= watch.stall) {
        watch.outcome = Watch::Outcome::TimedOut;
        return 0;
    }
    return 1;
}

// libcups reads a plain int to cancel a connect, which it checks between
// short polls. While a connect lasts, a thread copies the run's flag into it.
class ConnectCancel {
public:
    explicit ConnectCancel(const std::atomic<bool>& cancel)
        : m_thread([this, &cancel](std::stop_token stop) {
              std::unique_lock lock(m_mutex);
              while (!stop.stop_requested()) {
                  if (cancel.load()) {
                      std::atomic_ref<int>(m_flag).store(1);
                      return;
                  }
                  m_wake.wait_for(lock, stop, milliseconds(20), [] { return false; });
              }
          }) {}
    ~ConnectCancel() {
        m_thread.request_stop();
        m_thread.join();
    }
    ConnectCancel(const ConnectCancel&) = delete;
    ConnectCancel& operator=(const ConnectCancel&) = delete;

    int* flag() { return &m_flag; }

private:
    alignas(std::atomic_ref<int>::required_alignment) int m_flag = 0;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};

// A server that closes the connection while we write would otherwise end the
// program with SIGPIPE; blocked, the write fails with EPIPE instead. A
// SIGPIPE raised meanwhile is taken off the thread before it is unblocked.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        m_wasPending = pending();
    }
    ~SigpipeBlock() {
        if (!m_wasPending && pending()) {
            const timespec now{};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    static bool pending() {
        sigset_t set;
        sigemptyset(&set);
        sigpending(&set);
        return sigismember(&set, SIGPIPE) == 1;
    }
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

// One connection to the server, every wait on it bounded.
class Link {
public:
    Link(Server server, const std::atomic<bool>& cancel, const Timeouts& timeouts)
        : m_server(std::move(server)), m_timeouts(timeouts),
          m_watch{&cancel, timeouts.stall} {}
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    const Server& server() const { return m_server; }
    std::string serverText() const { return "印刷サーバ「" + m_server.name() + "」"; }
    void drop() { m_http.reset(); }
    bool cancelled() const { return m_watch.cancel->load(); }

    // Opens the connection unless one is open and still usable.
    void ensureOpen() {
        if (m_http && !usable()) {
            m_http.reset();
        }
        if (m_http) {
            return;
        }
        if (cancelled()) {
            throw RunCancelled();
        }
        const auto start = Clock::now();
        int error = 0;
        {
            ConnectCancel connectCancel(*m_watch.cancel);
            errno = 0;
            m_http.reset(httpConnect2(m_server.host.c_str(), m_server.port, nullptr, AF_UNSPEC,
                                      m_server.encryption, 1,
                                      static_cast<int>(m_timeouts.connect.count()),
                                      connectCancel.flag()));
            error = errno;
        }
        if (cancelled()) {
            m_http.reset();
            throw RunCancelled();
        }
        if (!m_http) {
            const auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
            if (spent + m_timeouts.poll >= m_timeouts.connect) {
                throw Error(serverText() + "が応答しません（" + secondsText(m_timeouts.connect) +
                            "待っても接続できません）");
            }
            std::string why;
            if (m_server.isSocket() && access(m_server.host.c_str(), F_OK) != 0) {
                why = "（ソケットがありません）";
            } else if (error == ECONNREFUSED) {
                why = "（接続を拒まれました）";
            }
            throw PrintServerUnreachable(serverText() + "に接続できません" + why);
        }
        httpSetTimeout(m_http.get(), std::chrono::duration<double>(m_timeouts.poll).count(),
                       keepWaiting, &m_watch);
    }

    // Sends a request followed by `body` and returns the server's answer.
    // Throws when no answer came; `what` names the request for the message.
    // The answer may still carry an IPP error.
    //
    // The request is written here rather than by cupsSendRequest, whose
    // waits for "100 Continue" and whose reconnects ignore the timeout
    // callback and the cancel flag.
    Message exchange(ipp_t* request, const char* resource, std::span<const std::byte> body,
                     std::string_view what) {
        ensureOpen();
        // A second round only when the server asks for credentials.
        for (int round = 0;; ++round) {
            Message response = post(request, resource, body);
            if (response && m_watch.outcome == Watch::Outcome::Waiting) {
                return response;
            }
            if (m_watch.outcome == Watch::Outcome::Waiting && round == 0 &&
                httpGetStatus(m_http.get()) == HTTP_STATUS_UNAUTHORIZED) {
                httpFlush(m_http.get());
                if (cupsDoAuthentication(m_http.get(), "POST", resource) == 0) {
                    continue;
                }
            }
            failed(what, body);
        }
    }

private:
    Message post(ipp_t* request, const char* resource, std::span<const std::byte> body) {
        http_t* http = m_http.get();
        m_watch.start();
        m_bodySent = false;
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(request) + body.size());
        if (httpPost(http, resource) != 0) {
            return nullptr;
        }
        ippSetState(request, IPP_STATE_IDLE);
        for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;) {
            state = ippWrite(http, request);
            if (state == IPP_STATE_ERROR) {
                return nullptr;
            }
        }
        m_watch.progress();
        for (std::size_t sent = 0; sent < body.size(); sent += kChunk) {
            const std::size_t count = std::min(kChunk, body.size() - sent);
            if (httpWrite2(http, reinterpret_cast<const char*>(body.data() + sent), count) < 0) {
                return nullptr;
            }
            m_watch.progress();
        }
        m_bodySent = true;
        return readResponse(http);
    }

    // Whether the idle connection can carry another request: the server has
    // not closed it nor said it would.
    bool usable() const {
        const char* connection = httpGetField(m_http.get(), HTTP_FIELD_CONNECTION);
        if (connection != nullptr && std::string_view(connection) == "close") {
            return false;
        }
        pollfd idle{httpGetFd(m_http.get()), POLLIN, 0};
        return poll(&idle, 1, 0) == 0;
    }

    [[noreturn]] void failed(std::string_view what, std::span<const std::byte> body) {
        const Watch::Outcome outcome = m_watch.outcome;
        const http_status_t answer = httpGetStatus(m_http.get());
        const int error = httpError(m_http.get());
        m_http.reset();
        if (outcome == Watch::Outcome::Cancelled || cancelled()) {
            throw RunCancelled();
        }
        if (outcome == Watch::Outcome::TimedOut && m_bodySent && !body.empty()) {
            // The server has the whole document and may yet make a job of it.
            throw Error(serverText() + "が応答しません（" + std::string(what) + "のあと" +
                        secondsText(m_timeouts.stall) +
                        "待ちました。このシートはあとで印刷されることがあります）");
        }
        if (outcome == Watch::Outcome::TimedOut) {
            throw Error(serverText() + "が応答しません（" + std::string(what) + "で" +
                        secondsText(m_timeouts.stall) + "待ちました）");
        }
        if (answer >= HTTP_STATUS_BAD_REQUEST) {
            throw Error(serverText() + "が" + std::string(what) + "を断りました（" +
                        httpStatus(answer) + "）");
        }
        if (error != 0 && error != EPIPE && error != ECONNRESET) {
            throw Error(serverText() + "との通信に失敗しました（" + std::string(what) + ": " +
                        std::strerror(error) + "）");
        }
        throw Error(serverText() + "との接続が" + std::string(what) + "の途中で切れました");
    }

    Server m_server;
    Timeouts m_timeouts;
    bool m_bodySent = false;  // the last request's document went out whole
    Watch m_watch;
    Connection m_http;  // after m_watch, which its callback uses
};

std::string printerUri(const Link& link, const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                     link.server().port, "/printers/%s", queue.c_str());
    return uri;
}

Message newRequest(ipp_op_t operation, const Link& link) {
    Message request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 link.server().user.c_str());
    return request;
}

// Asks for the server's default queue; nullopt when it has none.
std::optional<std::string> askDefault(Link& link) {
    Message request = newRequest(IPP_OP_CUPS_GET_DEFAULT, link);
    const char* const wanted[] = {"printer-name"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                  nullptr, wanted);
    Message response = link.exchange(request.get(), "/", {}, "既定のプリンタの問い合わせ");
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    if (isFailure(status)) {
        throw Error(link.serverText() + "が既定のプリンタの問い合わせを断りました" +
                    serverWords(response.get()));
    }
    ipp_attribute_t* name = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
    const char* text = name != nullptr ? ippGetString(name, 0, nullptr) : nullptr;
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace

struct CupsSession::Impl {
    Impl(std::string queueText, const std::atomic<bool>& cancel, const Timeouts& timeouts)
        : queue(std::move(queueText)), name(queue.substr(0, queue.find('/'))),
          link(Server{}, cancel, timeouts), resource("/printers/" + name),
          uri(printerUri(link, name)) {}

    std::string queueText() const { return "プリンタ「" + queue + "」"; }

    [[noreturn]] void notAccepting(ipp_t* response) {
        throw Error(queueText() + "は印刷ジョブを受け付けていません" + serverWords(response));
    }
    [[noreturn]] void notFound() { throw Error(queueText() + "が見つかりません"); }

    // Asks whether the queue exists and accepts jobs.
    void checkQueue() {
        Message request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.c_str());
        const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      2, nullptr, wanted);
        Message response =
            link.exchange(request.get(), resource.c_str(), {}, queueText() + "の問い合わせ");
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            notFound();
        }
        if (isFailure(status)) {
            throw Error(link.serverText() + "が" + queueText() + "の問い合わせを断りました" +
                        serverWords(response.get()));
        }
        ipp_attribute_t* accepting =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        if (accepting != nullptr && !ippGetBoolean(accepting, 0)) {
            std::string words;
            if (ipp_attribute_t* message =
                    ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
                const char* text = ippGetString(message, 0, nullptr);
                if (text != nullptr && *text != '\0') {
                    words = "（" + std::string(text) + "）";
                }
            }
            throw Error(queueText() + "は印刷ジョブを受け付けていません" + words);
        }
    }

    int submit(std::span<const std::byte> pdf) {
        if (link.cancelled()) {
            throw RunCancelled();
        }
        if (!checked) {
            checkQueue();
            checked = true;
        }
        Message request = newRequest(IPP_OP_PRINT_JOB, link);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.c_str());
        // The job has an empty name, like the document.
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "");
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format",
                     nullptr, CUPS_FORMAT_PDF);
        Message response = link.exchange(request.get(), resource.c_str(), pdf, "印刷データの送信");
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            notFound();
        }
        if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
            notAccepting(response.get());
        }
        if (isFailure(status)) {
            throw Error(queueText() + "が印刷ジョブを受け付けませんでした" +
                        serverWords(response.get()));
        }
        ipp_attribute_t* job = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
        if (job == nullptr || ippGetInteger(job, 0) <= 0) {
            throw Error(link.serverText() + "が印刷ジョブの番号を返しませんでした");
        }
        return ippGetInteger(job, 0);
    }

    std::string queue;  // as given, for messages
    std::string name;   // without the instance
    Link link;
    std::string resource;
    std::string uri;
    bool checked = false;
};

CupsSession::CupsSession(std::string queue, const std::atomic<bool>& cancel,
                         const Timeouts& timeouts)
    : m_impl(std::make_unique<Impl>(std::move(queue), cancel, timeouts)) {}

CupsSession::~CupsSession() = default;

int CupsSession::submit(std::span<const std::byte> pdf) {
    SigpipeBlock sigpipe;
    try {
        return m_impl->submit(pdf);
    } catch (const Error& error) {
        // Whatever failed, the next submit starts afresh and asks again.
        m_impl->checked = false;
        m_impl->link.drop();
        throw Error(std::string("印刷ジョブを送信できませんでした: ") + error.what());
    } catch (const RunCancelled&) {
        m_impl->checked = false;
        m_impl->link.drop();
        throw;
    }
}

std::optional<std::string> defaultQueue(const Timeouts& timeouts) {
    static const std::atomic<bool> never{false};
    return defaultQueue(timeouts, never);
}

std::optional<std::string> defaultQueue(const Timeouts& timeouts, const std::atomic<bool>& cancel) {
    SigpipeBlock sigpipe;
    Link link(Server{}, cancel, timeouts);
    return askDefault(link);
}

bool printServerAnswers(milliseconds bound) {
    SigpipeBlock sigpipe;
    static const std::atomic<bool> never{false};
    const milliseconds half = std::max(bound / 2, milliseconds(1));
    Link link(Server{}, never, Timeouts{half, half, std::min(half, milliseconds(50))});
    // Any answer will do, a refusal included.
    Message request = newRequest(IPP_OP_CUPS_GET_DEFAULT, link);
    try {
        link.exchange(request.get(), "/", {}, "問い合わせ");
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace horomi
