#include "platform/cups_spooler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/cups_login.h"
#include "platform/host_lookup.h"
#include "platform/request_bound.h"
#include "printing/error.h"
#include "printing/progress_printer.h"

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
        if (ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT)) {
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
    if (count > 0) {  // an empty answer may have no storage at all
        std::memcpy(buffer, source.rest.data(), count);
    }
    source.rest = source.rest.subspan(count);
    return static_cast<ssize_t>(count);
}

// How far the answer to a request came.
enum class Answer {
    None,    // no status line, or the connection ended before the body did
    Status,  // a status other than OK; httpGetStatus tells which
    Broken,  // OK with a whole body that is no IPP message
    Whole,
};

// Reads the answer to a request: its HTTP status, then its IPP message, taken
// in one piece and parsed from memory (libcups would fetch it from the socket
// a field at a time).
Message readResponse(http_t* http, Answer& answer) {
    answer = Answer::None;
    http_status_t status = HTTP_STATUS_CONTINUE;
    while (status == HTTP_STATUS_CONTINUE && httpGetState(http) != HTTP_STATE_WAITING) {
        status = httpUpdate(http);
    }
    if (status == HTTP_STATUS_ERROR || status == HTTP_STATUS_CONTINUE) {
        return nullptr;
    }
    if (status != HTTP_STATUS_OK) {
        answer = Answer::Status;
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
    if (httpGetRemaining(http) > 0 || httpError(http) != 0) {
        return nullptr;  // the connection ended inside the body
    }
    MemorySource source{body};
    Message response(ippNew());
    if (ippReadIO(&source, readMemory, 1, nullptr, response.get()) != IPP_STATE_DATA) {
        answer = Answer::Broken;
        return nullptr;
    }
    answer = Answer::Whole;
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
    // Whether connecting needs a lookup of the name first.
    bool isName() const {
        if (isSocket() || host == "localhost") {
            return false;
        }
        std::string bare = host;
        if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
            bare = bare.substr(1, bare.size() - 2);
        }
        in6_addr ignored{};
        return inet_pton(AF_INET, bare.c_str(), &ignored) != 1 &&
               inet_pton(AF_INET6, bare.c_str(), &ignored) != 1;
    }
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

// libcups' address list of numeric addresses, made without a lookup.
http_addrlist_t* addressList(const std::vector<std::string>& addresses, int port) {
    http_addrlist_t* first = nullptr;
    http_addrlist_t** next = &first;
    for (const std::string& text : addresses) {
        auto* item = static_cast<http_addrlist_t*>(calloc(1, sizeof(http_addrlist_t)));
        if (item == nullptr) {
            break;
        }
        if (inet_pton(AF_INET, text.c_str(), &item->addr.ipv4.sin_addr) == 1) {
            item->addr.ipv4.sin_family = AF_INET;
            item->addr.ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
        } else if (inet_pton(AF_INET6, text.c_str(), &item->addr.ipv6.sin6_addr) == 1) {
            item->addr.ipv6.sin6_family = AF_INET6;
            item->addr.ipv6.sin6_port = htons(static_cast<std::uint16_t>(port));
        } else {
            free(item);
            continue;
        }
        *next = item;
        next = &item->next;
    }
    return first;
}

struct AddressListFree {
    void operator()(http_addrlist_t* list) const { httpAddrFreeList(list); }
};

// One connection to the server, every wait on it bounded.
class Link {
public:
    Link(Server server, const std::atomic<bool>& cancel, const Timeouts& timeouts,
         const AskLogin* askLogin = nullptr)
        : m_server(std::move(server)),
          m_timeouts(timeouts),
          m_cancel(&cancel),
          m_askLogin(askLogin) {
        if (std::optional<RememberedLogin> login = rememberedLogin(m_server.name())) {
            m_server.user = login->user;
            m_auth = std::move(login->authorization);
        }
    }
    ~Link() {
        m_http.reset();
        wipe(m_auth);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    const Server& server() const { return m_server; }
    std::string serverText() const { return "印刷サーバ「" + m_server.name() + "」"; }
    void drop() { m_http.reset(); }
    bool cancelled() const { return m_cancel->load(); }
    // The requests that follow look at another cancel flag.
    void watchCancel(const std::atomic<bool>& cancel) { m_cancel = &cancel; }
    // No request ends later than this.
    void endAllBy(Clock::time_point end) { m_overallEnd = end; }
    // After a failed exchange: whether the request's body had gone out whole.
    bool bodySent() const { return m_bodySent; }
    // After a failed exchange: whether the server answered it with a refusal
    // (a login it wanted, a request it forbids): it answers, then.
    bool refused() const { return m_refused; }
    // The answer came: whatever it says, the document is not in doubt.
    void answered() { m_bodySent = false; }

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
        const auto end = std::min(start + m_timeouts.connect, m_overallEnd);
        std::unique_ptr<http_addrlist_t, AddressListFree> addresses;
        if (m_server.isName()) {
            addresses.reset(addressList(lookUp(end), m_server.port));
            if (!addresses) {
                throw PrintServerUnreachable(serverText() + "が見つかりません（名前を引けません）");
            }
        }
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        int error = 0;
        {
            ConnectCancel connectCancel(*m_cancel);
            errno = 0;
            m_http.reset(
                httpConnect2(m_server.host.c_str(), m_server.port, addresses.get(), AF_UNSPEC,
                             m_server.encryption, 1,
                             static_cast<int>(std::max(left.count(), milliseconds::rep{1})),
                             connectCancel.flag()));
            error = errno;
        }
        if (cancelled()) {
            m_http.reset();
            throw RunCancelled();
        }
        if (!m_http) {
            if (Clock::now() + m_timeouts.poll >= end) {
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
                       keepWaiting, &m_bound);
        if (!m_auth.empty()) {
            const std::size_t space = m_auth.find(' ');
            httpSetAuthString(m_http.get(), m_auth.substr(0, space).c_str(),
                              space == std::string::npos ? nullptr : m_auth.c_str() + space + 1);
        }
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
        LoginRound login{m_askLogin, m_server.name(), {}, {}, 0, false};
        for (;;) {
            ensureOpen();
            Answer answer = Answer::None;
            Message response = post(request, resource, body, answer);
            if (response) {
                loginWorked();
                return response;
            }
            if (answer == Answer::Status && loggedIn(login, "POST", resource)) {
                ippSetRequestId(request, ippGetRequestId(request) + 1);
                continue;
            }
            failed(what, body, answer, login);
        }
    }

    // Fetches a file of the server and drops it; false when the server said
    // no such file. Throws as exchange does when no answer came.
    bool fetch(const char* resource, std::string_view what) {
        LoginRound login{m_askLogin, m_server.name(), {}, {}, 0, false};
        for (;;) {
            ensureOpen();
            http_t* http = m_http.get();
            arm();
            m_bodySent = false;
            httpClearFields(http);
            setAuthorization();
            http_status_t status = HTTP_STATUS_ERROR;
            if (httpGet(http, resource) == 0) {
                status = HTTP_STATUS_CONTINUE;
                while (status == HTTP_STATUS_CONTINUE && httpGetState(http) != HTTP_STATE_WAITING) {
                    status = httpUpdate(http);
                }
            }
            Answer answer = Answer::None;
            if (status != HTTP_STATUS_ERROR && status != HTTP_STATUS_CONTINUE) {
                std::array<char, 4096> piece{};
                ssize_t count = 0;
                while ((count = httpRead2(http, piece.data(), piece.size())) > 0) {
                }
                if (count == 0 && httpGetRemaining(http) == 0 && httpError(http) == 0) {
                    answer = status == HTTP_STATUS_OK ? Answer::Whole : Answer::Status;
                }
            }
            m_bound.disarm();
            if (answer == Answer::Whole) {
                loginWorked();
                return true;
            }
            if (answer == Answer::Status && status == HTTP_STATUS_NOT_FOUND) {
                return false;
            }
            if (answer == Answer::Status && loggedIn(login, "GET", resource)) {
                continue;
            }
            failed(what, {}, answer, login);
        }
    }

private:
    std::vector<std::string> lookUp(Clock::time_point end) {
        std::optional<std::vector<std::string>> addresses =
            lookUpHostBy(m_server.host, end, *m_cancel, m_timeouts.poll);
        if (!addresses) {
            throw Error(serverText() + "が応答しません（" + secondsText(m_timeouts.connect) +
                        "待っても名前を引けません）");
        }
        return *addresses;
    }

    // A login the server took is kept for the rest of the program.
    void loginWorked() {
        if (m_rememberOnSuccess) {
            m_rememberOnSuccess = false;
            rememberLogin(m_server.name(), {m_server.user, m_auth});
        }
    }

    void arm() {
        m_bound.arm(httpGetFd(m_http.get()),
                    std::min(Clock::now() + m_timeouts.request, m_overallEnd), m_cancel);
    }

    void setAuthorization() {
        const char* auth = httpGetAuthString(m_http.get());
        if (auth != nullptr && *auth != '\0') {
            httpSetField(m_http.get(), HTTP_FIELD_AUTHORIZATION, auth);
        }
    }

    // After an answer with a status other than OK: true when it asked for a
    // login and one was given for the next try.
    bool loggedIn(LoginRound& login, const char* method, const char* resource) {
        http_t* http = m_http.get();
        if (httpGetStatus(http) != HTTP_STATUS_UNAUTHORIZED || login.declined ||
            login.asked >= kLoginTries) {
            return false;
        }
        if (!m_auth.empty()) {
            // The login remembered no longer does: ask afresh.
            forgetLogin(m_server.name(), m_auth);
            wipe(m_auth);
            httpSetAuthString(http, nullptr, nullptr);
        }
        // The rest of the refusal, under the request's bound.
        arm();
        httpFlush(http);
        m_bound.disarm();
        if (m_bound.outcome() != RequestBound::Waiting) {
            return false;
        }
        // The person's time to answer does not count against the bound.
        cupsSetPasswordCB2(answerLogin, &login);
        const int status = cupsDoAuthentication(http, method, resource);
        cupsSetPasswordCB2(refuseLogin, nullptr);
        wipe(login.password);
        if (cancelled()) {
            throw RunCancelled();
        }
        if (status != 0) {
            return false;
        }
        m_server.user = cupsUser();
        wipe(m_auth);
        const char* auth = httpGetAuthString(http);
        m_auth = auth != nullptr ? auth : "";
        if (login.asked > 0 && m_auth.starts_with("Basic ")) {
            // A password the person gave; other ways are libcups' own.
            m_rememberOnSuccess = true;
        }
        return true;
    }

    Message post(ipp_t* request, const char* resource, std::span<const std::byte> body,
                 Answer& answer) {
        http_t* http = m_http.get();
        arm();
        m_bodySent = false;
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        setAuthorization();
        httpSetLength(http, ippLength(request) + body.size());
        Message response;
        if (httpPost(http, resource) == 0) {
            ippSetState(request, IPP_STATE_IDLE);
            ipp_state_t state = IPP_STATE_IDLE;
            while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
                state = ippWrite(http, request);
            }
            bool whole = state == IPP_STATE_DATA;
            for (std::size_t sent = 0; whole && sent < body.size(); sent += kChunk) {
                const std::size_t count = std::min(kChunk, body.size() - sent);
                whole =
                    httpWrite2(http, reinterpret_cast<const char*>(body.data() + sent), count) >= 0;
            }
            if (whole && httpFlushWrite(http) >= 0 && m_bound.outcome() == RequestBound::Waiting) {
                m_bodySent = !body.empty();  // a question without a document leaves none in doubt
                response = readResponse(http, answer);
            }
        }
        m_bound.disarm();
        if (m_bound.outcome() != RequestBound::Waiting) {
            response.reset();
            answer = Answer::None;
        }
        return response;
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

    [[noreturn]] void failed(std::string_view what, std::span<const std::byte> body, Answer answer,
                             const LoginRound& login) {
        m_refused = answer == Answer::Status;
        const RequestBound::Outcome outcome = m_bound.outcome();
        const http_status_t status = httpGetStatus(m_http.get());
        const int error = httpError(m_http.get());
        m_http.reset();
        if (outcome == RequestBound::Cancelled || cancelled()) {
            throw RunCancelled();
        }
        const std::string request(what);
        // libcups marks a login given up as "authorization canceled".
        if (answer == Answer::Status && (status == HTTP_STATUS_UNAUTHORIZED ||
                                         status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED)) {
            m_bodySent = false;  // refused: no job was made of it
            if (login.declined) {
                throw Error(serverText() + "がログインを求めましたが、ログインしませんでした");
            }
            throw Error(serverText() + "がログインを受け付けませんでした（" +
                        std::to_string(login.asked) + " 回とも断られました）");
        }
        if (answer == Answer::Status) {
            m_bodySent = false;
            throw Error(serverText() + "が" + request + "を断りました（" + httpStatus(status) +
                        "）");
        }
        if (m_bodySent && !body.empty()) {
            // The server has the whole document and may yet make a job of it.
            constexpr const char* kMayPrint = "このシートはあとで印刷されることがあります";
            if (outcome == RequestBound::TimedOut) {
                throw Error(serverText() + "が応答しません（" + request + "のあと" +
                            secondsText(m_timeouts.request) + "待ちました。" + kMayPrint + "）");
            }
            if (answer == Answer::Broken) {
                throw Error(serverText() + "の" + request + "への返事が読めません（" + kMayPrint +
                            "）");
            }
            throw Error(serverText() + "との接続が" + request + "のあと返事の前に切れました（" +
                        kMayPrint + "）");
        }
        m_bodySent = false;
        if (outcome == RequestBound::TimedOut) {
            throw Error(serverText() + "が応答しません（" + request + "で" +
                        secondsText(m_timeouts.request) + "待ちました）");
        }
        if (answer == Answer::Broken) {
            throw Error(serverText() + "の" + request + "への返事が読めません");
        }
        if (error != 0 && error != EPIPE && error != ECONNRESET) {
            throw Error(serverText() + "との通信に失敗しました（" + request + ": " +
                        std::strerror(error) + "）");
        }
        throw Error(serverText() + "との接続が" + request + "の途中で切れました");
    }

    Server m_server;
    Timeouts m_timeouts;
    const std::atomic<bool>* m_cancel;
    const AskLogin* m_askLogin;
    Clock::time_point m_overallEnd = Clock::time_point::max();
    bool m_bodySent = false;  // the last request's document went out whole
    std::string m_auth;       // the login's authorization, for a new connection
    bool m_rememberOnSuccess = false;
    bool m_refused = false;  // the last failed request got an HTTP refusal
    RequestBound m_bound;
    Connection m_http;  // after m_bound, which its callback uses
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

// Refusals that last only until the queue or the server has room again.
bool busyForNow(ipp_t* response) {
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
        words = text != nullptr ? text : "";
    }
    std::transform(words.begin(), words.end(), words.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return words.find("too many active jobs") != std::string::npos ||
           words.find("too many jobs") != std::string::npos;
}

// Sets a flag for as long as it lives.
class FlagWhile {
public:
    explicit FlagWhile(std::atomic<bool>* flag) : m_flag(flag) {
        if (m_flag != nullptr) {
            m_flag->store(true);
        }
    }
    ~FlagWhile() {
        if (m_flag != nullptr) {
            m_flag->store(false);
        }
    }
    FlagWhile(const FlagWhile&) = delete;
    FlagWhile& operator=(const FlagWhile&) = delete;

private:
    std::atomic<bool>* m_flag;
};

// The queue's name without its instance ("name/instance"). A plain loop:
// GCC 12 at -O3 takes string::find here for a read past any object.
std::string withoutInstance(const std::string& queue) {
    std::string name;
    for (const char c : queue) {
        if (c == '/') {
            break;
        }
        name += c;
    }
    return name;
}

}  // namespace

struct CupsSession::Impl {
    Impl(std::string queueText, const std::atomic<bool>& cancelFlag, SessionOptions sessionOptions)
        : options(std::move(sessionOptions)),
          queue(std::move(queueText)),
          name(withoutInstance(queue)),
          cancel(&cancelFlag),
          link(Server{}, cancelFlag, options.timeouts, &options.askLogin),
          resource("/printers/" + name),
          uri(printerUri(link, name)) {}

    std::string queueText() const { return "プリンタ「" + queue + "」"; }

    // words: the server's reason in brackets, or empty.
    [[noreturn]] void notAccepting(const std::string& words) {
        throw Error(queueText() + "は印刷ジョブを受け付けていません" + words);
    }
    [[noreturn]] void notFound() { throw Error(queueText() + "が見つかりません"); }

    // Asks whether the queue exists and accepts jobs.
    void checkQueue() {
        Message request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.c_str());
        const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                      nullptr, wanted);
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
            notAccepting(words);
        }
    }

    // Waits `pause` unless cancel comes first.
    void pauseFor(milliseconds pause) {
        const auto end = Clock::now() + pause;
        while (Clock::now() < end) {
            if (cancel->load()) {
                throw RunCancelled();
            }
            std::this_thread::sleep_for(std::min(
                options.timeouts.poll,
                std::chrono::duration_cast<milliseconds>(end - Clock::now() + milliseconds(1))));
        }
    }

    int submit(std::span<const std::byte> pdf, Document kind) {
        // A companion goes even once cancel is requested.
        link.watchCancel(kind == Document::Companion ? kNeverCancelled : *cancel);
        if (kind == Document::Sheet && cancel->load()) {
            throw RunCancelled();
        }
        if (!checked) {
            checkQueue();
            checked = true;
        }
        std::optional<FlagWhile> waiting;
        milliseconds pause = options.firstPause;
        for (;;) {
            Message request = newRequest(IPP_OP_PRINT_JOB, link);
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uri.c_str());
            // The job has an empty name, like the document.
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "");
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format",
                         nullptr, CUPS_FORMAT_PDF);
            Message response =
                link.exchange(request.get(), resource.c_str(), pdf, "印刷データの送信");
            link.answered();
            if (busyForNow(response.get())) {
                // The queue is full for now: wait for room, and stop only on cancel.
                if (!waiting) {
                    waiting.emplace(options.waitingForRoom);
                }
                pauseFor(pause);
                pause = std::min(pause * 2, options.longestPause);
                continue;
            }
            const ipp_status_t status = ippGetStatusCode(response.get());
            if (status == IPP_STATUS_ERROR_NOT_FOUND) {
                notFound();
            }
            if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
                notAccepting(serverWords(response.get()));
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
    }

    SessionOptions options;
    std::string queue;  // as given, for messages
    std::string name;   // without the instance
    const std::atomic<bool>* cancel;
    Link link;
    std::string resource;
    std::string uri;
    bool checked = false;
    bool mayPrint = false;  // the last failed document reached the server whole
};

CupsSession::CupsSession(std::string queue, const std::atomic<bool>& cancel, SessionOptions options)
    : m_impl(std::make_unique<Impl>(std::move(queue), cancel, std::move(options))) {}

CupsSession::CupsSession(std::string queue, const std::atomic<bool>& cancel,
                         const Timeouts& timeouts)
    : CupsSession(std::move(queue), cancel, [&timeouts] {
          SessionOptions options;
          options.timeouts = timeouts;
          return options;
      }()) {}

CupsSession::~CupsSession() = default;

int CupsSession::submit(std::span<const std::byte> pdf, Document kind) {
    SigpipeBlock sigpipe;
    m_impl->mayPrint = false;
    try {
        return m_impl->submit(pdf, kind);
    } catch (const Error& error) {
        // Whatever failed, the next submit starts afresh and asks again.
        m_impl->mayPrint = m_impl->link.bodySent();
        m_impl->checked = false;
        m_impl->link.drop();
        throw Error(std::string("印刷ジョブを送信できませんでした: ") + error.what());
    } catch (const RunCancelled&) {
        m_impl->mayPrint = m_impl->link.bodySent();
        m_impl->checked = false;
        m_impl->link.drop();
        throw;
    }
}

bool CupsSession::documentMayPrint() const { return m_impl->mayPrint; }

std::optional<std::string> defaultQueue(const Timeouts& timeouts) {
    return defaultQueue(timeouts, kNeverCancelled);
}

std::optional<std::string> defaultQueue(const Timeouts& timeouts, const std::atomic<bool>& cancel,
                                        const AskLogin& askLogin) {
    SigpipeBlock sigpipe;
    Link link(Server{}, cancel, timeouts, &askLogin);
    return askDefault(link);
}

std::optional<bool> queueExists(const std::string& queue, const Timeouts& timeouts,
                                const std::atomic<bool>& cancel, const AskLogin& askLogin) {
    SigpipeBlock sigpipe;
    Link link(Server{}, cancel, timeouts, &askLogin);
    const std::string name = withoutInstance(queue);
    Message request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(link, name).c_str());
    const char* const wanted[] = {"printer-name"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                  nullptr, wanted);
    const std::string resource = "/printers/" + name;
    try {
        const Message response =
            link.exchange(request.get(), resource.c_str(), {}, "プリンタの問い合わせ");
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            return false;
        }
        return isFailure(status) ? std::nullopt : std::optional<bool>(true);
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool printServerAnswers(milliseconds bound) {
    SigpipeBlock sigpipe;
    Link link(Server{}, kNeverCancelled, Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    link.endAllBy(Clock::now() + bound);
    // Any answer will do, a refusal included.
    Message request = newRequest(IPP_OP_CUPS_GET_DEFAULT, link);
    try {
        link.exchange(request.get(), "/", {}, "問い合わせ");
        return true;
    } catch (const Error&) {
        return link.refused();
    }
}

namespace {

// More printers than a school's server lists: past this the list is taken
// as not answered.
constexpr std::size_t kMostPrinters = 64;

// The names of the server's printers, as cupsGetDests asks for them; none
// when the server refuses the list.
std::optional<std::vector<std::string>> askPrinterNames(Link& link) {
    Message request = newRequest(IPP_OP_CUPS_GET_PRINTERS, link);
    const char* const listed[] = {"printer-name",
                                  "printer-type",
                                  "printer-info",
                                  "printer-location",
                                  "printer-make-and-model",
                                  "printer-state",
                                  "printer-is-accepting-jobs"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(listed)), nullptr, listed);
    Message response = link.exchange(request.get(), "/", {}, "プリンタの一覧の問い合わせ");
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (isFailure(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
         a != nullptr; a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
        const char* text = ippGetString(a, 0, nullptr);
        if (text != nullptr && *text != '\0') {
            names.emplace_back(text);
        }
    }
    return names;
}

// What cupsGetNamedDest and cupsGetPPD ask about one printer: its
// attributes and its PPD file (a queue without one answers "not found").
void askPrinterSettings(Link& link, const std::string& name) {
    Message attributes = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
    ippAddString(attributes.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(link, name).c_str());
    const std::string resource = "/printers/" + name;
    link.exchange(attributes.get(), resource.c_str(), {}, "プリンタの問い合わせ");
    char ppd[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_RESOURCE, ppd, sizeof(ppd), "ipp", nullptr, "localhost", 0,
                     "/printers/%s.ppd", name.c_str());
    char resourcePart[HTTP_MAX_URI];
    char scheme[32];
    char user[256];
    char host[256];
    int port = 0;
    httpSeparateURI(HTTP_URI_CODING_ALL, ppd, scheme, sizeof(scheme), user, sizeof(user), host,
                    sizeof(host), &port, resourcePart, sizeof(resourcePart));
    link.fetch(resourcePart, "プリンタの設定の問い合わせ");
}

}  // namespace

bool printerSettingsAnswered(milliseconds bound) {
    SigpipeBlock sigpipe;
    Link link(Server{}, kNeverCancelled, Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    link.endAllBy(Clock::now() + bound);
    try {
        // cupsGetDests: the default and the list of printers.
        askDefault(link);
        const std::optional<std::vector<std::string>> names = askPrinterNames(link);
        if (!names || names->size() > kMostPrinters) {
            return false;
        }
        for (const std::string& name : *names) {
            askPrinterSettings(link, name);
        }
        return true;
    } catch (const Error&) {
        // A server that wants a login for the list refuses Qt's questions as
        // quickly (libcups asks no one on the window's thread).
        return link.refused();
    }
}

}  // namespace horomi
