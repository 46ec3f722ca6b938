/*
 * Carries IPP requests and plain GETs over one libcups connection that is opened when needed and
 * may be replaced between tries. Both exchange and fetch loop: ensureOpen connects, the request
 * goes out while the watchdog is armed, and the answer is read and classed as an Answer. A whole
 * answer returns to the caller, a refusal that loggedIn can settle leads to another try, and what
 * remains goes to failed, which closes the connection and throws. The login in m_auth outlives a
 * connection, so a new one starts with it, while m_bodySent tells failed whether the server may
 * already hold the document.
 */
#include "platform/cups/ipp_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/cups/host_lookup.h"
#include "platform/cups/login.h"
#include "platform/cups/print_server_unreachable.h"
#include "printing/error.h"

namespace horomi::cups {

using std::chrono::milliseconds;

// How far the answer to a request came.
enum class Answer {
    None,    // no status line, or the connection ended before the body did
    Status,  // a status other than OK; httpGetStatus tells which
    Broken,  // OK with a whole body that is no IPP message
    Whole,
};

namespace {

// A document goes out in pieces of this size; each accepted piece counts as
// progress.
constexpr std::size_t kChunk = 64 * 1024;

// An answer read whole into memory, for ippReadIO.
struct MemorySource {
    // What ippReadIO has not taken yet; a view of the body, which must outlive it.
    std::span<const char> rest;
};

// The read callback of ippReadIO. With 10 bytes left and 8 asked for it gives 8, then 2, then 0,
// which ends the parse if the message is still incomplete.
ssize_t readMemory(void* context, ipp_uchar_t* buffer, size_t length) {
    MemorySource& source = *static_cast<MemorySource*>(context);
    const std::size_t count = std::min(length, source.rest.size());
    if (count > 0) {  // an empty answer may have no storage at all
        std::memcpy(buffer, source.rest.data(), count);
    }
    source.rest = source.rest.subspan(count);
    return static_cast<ssize_t>(count);
}

// Reads the answer to a request: its HTTP status, then its IPP message, taken
// in one piece and parsed from memory (libcups would fetch it from the socket
// a field at a time).
Message readResponse(http_t* http, Answer& answer) {
    // Set first, so that the early returns below for a lost connection need not set it.
    answer = Answer::None;
    http_status_t status = HTTP_STATUS_CONTINUE;
    // Passes over interim "100 Continue" answers. A connection back in the waiting state has no
    // answer under way, so the loop must end there too.
    while (status == HTTP_STATUS_CONTINUE && httpGetState(http) != HTTP_STATE_WAITING) {
        status = httpUpdate(http);
    }
    if (status == HTTP_STATUS_ERROR || status == HTTP_STATUS_CONTINUE) {
        return nullptr;
    }
    // The body of the refusal stays unread here: loggedIn flushes it before it tries a login, and
    // failed closes the connection.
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
        // Zero means the end of the body as well as a connection closed early; the check after the
        // loop tells them apart.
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
    // Reaching the data state means the attributes were read to their end. An IPP error parses
    // just as well and counts as Whole; isFailure is for that.
    if (ippReadIO(&source, readMemory, 1, nullptr, response.get()) != IPP_STATE_DATA) {
        answer = Answer::Broken;
        return nullptr;
    }
    answer = Answer::Whole;
    return response;
}

// libcups' address list of numeric addresses, made without a lookup.
http_addrlist_t* addressList(const std::vector<std::string>& addresses, int port) {
    http_addrlist_t* first = nullptr;
    // Points at the link to fill, first the head and then the last item's own, which keeps the
    // order of the addresses.
    http_addrlist_t** next = &first;
    for (const std::string& text : addresses) {
        // Zeroed, so that the last item's link is already null. When memory runs out, the list
        // made so far is returned.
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
            // Text that neither family parses is skipped. If no address is left the list is null,
            // which ensureOpen reports as an unknown name.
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

}  // namespace

// IPP's success codes end at 0x0007 and its client errors begin at 0x0400, so
// client-error-not-found, 0x0406, is a failure.
bool isFailure(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

// Prefers the server's status-message and falls back to libcups' text for the status code, so an
// answer without a message still gives words. The result is a copy, since the attribute's text
// belongs to the response.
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
    return text != nullptr ? std::string(text) : std::string();
}

// With port 8631, "printhost" becomes "printhost:8631"; with IPP's usual 631 it stays "printhost".
// Remembered logins are stored and found under this text, so it must come out the same for the
// same server.
std::string ServerAddress::name() const {
    if (host.starts_with('/') || port == IPP_PORT) {
        return host;
    }
    return host + ":" + std::to_string(port);
}

// Brackets around an IPv6 address are taken off for the test, as inet_pton does not accept them:
// "[2001:db8::7]" is an address, "printhost" a name. The in6_addr is large enough for either
// family's result.
bool ServerAddress::isName() const {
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

// Blocks before looking, so that no SIGPIPE can be delivered in between. One already pending was
// there before this scope, and the destructor leaves it alone.
SigpipeBlock::SigpipeBlock() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    m_wasPending = pending();
}

SigpipeBlock::~SigpipeBlock() {
    // The zero timeout takes the pending signal without waiting. This must come before the mask is
    // restored, or the signal would be delivered at that moment.
    if (!m_wasPending && pending()) {
        const timespec now{};
        sigtimedwait(&m_pipe, nullptr, &now);
    }
    // Restores the whole earlier mask, so within an outer SigpipeBlock the signal stays blocked.
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

bool SigpipeBlock::pending() {
    sigset_t set;
    sigemptyset(&set);
    sigpending(&set);
    return sigismember(&set, SIGPIPE) == 1;
}

// Opens nothing yet. The cancel flag and the AskLogin are kept as pointers and must outlive their
// use here; a login remembered for this server replaces the user name given.
IppConnection::IppConnection(ServerAddress server, const std::atomic<bool>& cancel,
                             const Timeouts& timeouts, const AskLogin* askLogin)
    : m_server(std::move(server)), m_timeouts(timeouts), m_cancel(&cancel), m_askLogin(askLogin) {
    if (std::optional<RememberedLogin> login = rememberedLogin(m_server.name())) {
        m_server.user = login->user;
        m_auth = std::move(login->authorization);
    }
}

IppConnection::~IppConnection() {
    m_http.reset();
    wipe(m_auth);
}

void IppConnection::ensureOpen() {
    if (m_http && !usable()) {
        m_http.reset();
    }
    if (m_http) {
        return;
    }
    if (cancelled()) {
        throw RunCancelled();
    }
    // One bound for lookup and connect together: with 10 s to connect, a lookup that takes 4 s
    // leaves 6 s.
    const auto end = std::min(SteadyClock::now() + m_timeouts.connect, m_overallEnd);
    std::unique_ptr<http_addrlist_t, AddressListFree> addresses;
    if (m_server.isName()) {
        addresses.reset(addressList(lookUp(end), m_server.port));
        // Must not go on with a null list: httpConnect2 would then look the name up itself, in a
        // call that cannot be cancelled.
        if (!addresses) {
            throw PrintServerUnreachable(Cause::ServerNameUnknown, {.server = m_server.name()});
        }
    }
    const int error = connect(addresses.get(), end);
    // Looked at before the result, so that a connect broken off by cancel is not reported as a
    // failure, and one that succeeded meanwhile is dropped.
    if (cancelled()) {
        m_http.reset();
        throw RunCancelled();
    }
    if (!m_http) {
        notConnected(error, end);
    }
    // libcups takes seconds, so a poll of 250 ms is passed as 0.25. It calls keepWaiting whenever
    // a wait lasts that long, to learn whether to go on.
    httpSetTimeout(m_http.get(), std::chrono::duration<double>(m_timeouts.poll).count(),
                   keepWaiting, &m_watchdog);
    // A new handle knows no login. "Basic xyz" is split into the scheme "Basic" and the data
    // "xyz"; without a space the whole text is the scheme.
    if (!m_auth.empty()) {
        const std::size_t space = m_auth.find(' ');
        httpSetAuthString(m_http.get(), m_auth.substr(0, space).c_str(),
                          space == std::string::npos ? nullptr : m_auth.c_str() + space + 1);
    }
}

// Connects until `end` unless cancel comes first; returns errno of the try.
int IppConnection::connect(http_addrlist_t* addresses, SteadyClock::time_point end) {
    // May be zero or negative when the lookup used up the time. At least 1 ms is passed on,
    // because with 0 httpConnect2 returns a handle without connecting.
    const auto left = std::chrono::duration_cast<milliseconds>(end - SteadyClock::now());
    ConnectCancel connectCancel(m_watchdog, *m_cancel);
    // Cleared so that an old error is not taken for this try's. The return value is read before
    // connectCancel is destroyed, so its cleanup cannot change it.
    errno = 0;
    m_http.reset(httpConnect2(
        m_server.host.c_str(), m_server.port, addresses, AF_UNSPEC, m_server.encryption, 1,
        static_cast<int>(std::max(left.count(), milliseconds::rep{1})), connectCancel.flag()));
    return errno;
}

void IppConnection::notConnected(int error, SteadyClock::time_point end) const {
    // A try that ended within one poll of the bound counts as timed out: with a poll of 250 ms, so
    // does a failure 200 ms before the end.
    if (SteadyClock::now() + m_timeouts.poll >= end) {
        throw Error(Cause::ConnectTimedOut,
                    {.server = m_server.name(), .milliseconds = m_timeouts.connect.count()});
    }
    Cause why = Cause::NotConnected;
    if (m_server.isSocket() && access(m_server.host.c_str(), F_OK) != 0) {
        why = Cause::NoSocket;
    } else if (error == ECONNREFUSED) {
        why = Cause::ConnectRefused;
    }
    throw PrintServerUnreachable(why, {.server = m_server.name()});
}

Message IppConnection::exchange(ipp_t* request, const char* resource,
                                std::span<const std::byte> body, const ErrorDetails& asked) {
    // One round for all tries of this request, so that the count of logins asked for carries over
    // and ends the loop.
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
            // The same message goes out again under a new id, 7 becoming 8, and `body` is sent
            // again from its start.
            ippSetRequestId(request, ippGetRequestId(request) + 1);
            continue;
        }
        failed(asked, body, answer, login);
    }
}

bool IppConnection::fetch(const char* resource, const ErrorDetails& asked) {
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
            // Read to the end though unwanted: unread bytes would keep the connection from
            // carrying the next request.
            while ((count = httpRead2(http, piece.data(), piece.size())) > 0) {
            }
            if (count == 0 && httpGetRemaining(http) == 0 && httpError(http) == 0) {
                answer = status == HTTP_STATUS_OK ? Answer::Whole : Answer::Status;
            }
        }
        m_watchdog.disarm();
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
        failed(asked, {}, answer, login);
    }
}

std::vector<std::string> IppConnection::lookUp(SteadyClock::time_point end) {
    std::optional<std::vector<std::string>> addresses =
        lookUpHostBy(m_server.host, end, *m_cancel, m_timeouts.poll);
    // No value means the time ran out; an empty list is an answer, the unknown name, and is left
    // to ensureOpen.
    if (!addresses) {
        throw Error(Cause::LookupTimedOut,
                    {.server = m_server.name(), .milliseconds = m_timeouts.connect.count()});
    }
    return *addresses;
}

// A login the server took is kept for the rest of the program.
void IppConnection::loginWorked() {
    // Waits for a request that succeeded, so a mistyped password is not remembered.
    if (m_rememberOnSuccess) {
        m_rememberOnSuccess = false;
        rememberLogin(m_server.name(), {m_server.user, m_auth});
    }
}

// Needs an open connection. Each call starts the request's time afresh, capped by endAllBy, and
// passes the current flag, so watchCancel takes effect from the next call.
void IppConnection::arm() {
    m_watchdog.arm(httpGetFd(m_http.get()),
                   std::min(SteadyClock::now() + m_timeouts.request, m_overallEnd), m_cancel);
}

// Must follow httpClearFields, which empties the authorization field along with the others.
void IppConnection::setAuthorization() {
    const char* auth = httpGetAuthString(m_http.get());
    if (auth != nullptr && *auth != '\0') {
        httpSetField(m_http.get(), HTTP_FIELD_AUTHORIZATION, auth);
    }
}

// After an answer with a status other than OK: true when it asked for a
// login and one was given for the next try.
bool IppConnection::loggedIn(LoginRound& login, const char* method, const char* resource) {
    http_t* http = m_http.get();
    if (httpGetStatus(http) != HTTP_STATUS_UNAUTHORIZED || login.declined ||
        login.asked >= kLoginTries) {
        return false;
    }
    if (!m_auth.empty()) {
        // The login remembered no longer does: ask afresh.
        forgetLogin(m_server.name(), m_auth);
        wipe(m_auth);
        // The handle has a copy of its own, which setAuthorization would otherwise send again.
        httpSetAuthString(http, nullptr, nullptr);
    }
    // The rest of the refusal, under the request's bound.
    arm();
    // What is left of the refusal's body must be off the connection before it can carry another
    // request.
    httpFlush(http);
    m_watchdog.disarm();
    if (m_watchdog.outcome() != RequestWatchdog::Waiting) {
        return false;
    }
    // The person's time to answer does not count against the bound.
    cupsSetPasswordCB2(answerLogin, &login);
    const int status = cupsDoAuthentication(http, method, resource);
    // `login` lives in the caller's frame, so libcups must not keep a pointer to it after this
    // call.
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

Message IppConnection::post(ipp_t* request, const char* resource, std::span<const std::byte> body,
                            Answer& answer) {
    http_t* http = m_http.get();
    arm();
    m_bodySent = false;
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    setAuthorization();
    // The length covers message and document: 300 bytes of IPP before 150000 of document make
    // 150300.
    httpSetLength(http, ippLength(request) + body.size());
    Message response;
    if (httpPost(http, resource) == 0) {
        // Makes ippWrite start from the header; a request sent before a login is otherwise still
        // marked as written.
        ippSetState(request, IPP_STATE_IDLE);
        ipp_state_t state = IPP_STATE_IDLE;
        while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
            state = ippWrite(http, request);
        }
        bool whole = state == IPP_STATE_DATA;
        // A document of 150000 bytes goes out as 65536, 65536 and 18928. The first failed write
        // ends the loop.
        for (std::size_t sent = 0; whole && sent < body.size(); sent += kChunk) {
            const std::size_t count = std::min(kChunk, body.size() - sent);
            whole = httpWrite2(http, reinterpret_cast<const char*>(body.data() + sent), count) >= 0;
        }
        // The last bytes may still be in libcups' buffer, so the document counts as sent only
        // after the flush.
        if (whole && httpFlushWrite(http) >= 0 &&
            m_watchdog.outcome() == RequestWatchdog::Waiting) {
            m_bodySent = !body.empty();  // a question without a document leaves none in doubt
            response = readResponse(http, answer);
        }
    }
    m_watchdog.disarm();
    // A request that timed out or was cancelled gives no answer, even if one was read, so exchange
    // asks for no login. m_bodySent stays as it is, for failed to judge by.
    if (m_watchdog.outcome() != RequestWatchdog::Waiting) {
        response.reset();
        answer = Answer::None;
    }
    return response;
}

// Whether the idle connection can carry another request: the server has
// not closed it nor said it would.
bool IppConnection::usable() const {
    const char* connection = httpGetField(m_http.get(), HTTP_FIELD_CONNECTION);
    if (connection != nullptr && std::string_view(connection) == "close") {
        return false;
    }
    pollfd idle{httpGetFd(m_http.get()), POLLIN, 0};
    // An idle connection has no answer to come, so anything readable is the server's close or
    // stray bytes. Either way, as on an error of poll, a new connection is made.
    return poll(&idle, 1, 0) == 0;
}

// Takes the causes in order: cancel, refusal, a document in doubt, then the rest. On leaving,
// m_bodySent is true only for a document in doubt or a cancel that came after it was sent.
void IppConnection::failed(const ErrorDetails& asked, std::span<const std::byte> body,
                           Answer answer, const LoginRound& login) {
    m_refused = answer == Answer::Status;
    // Status and error are read from the handle, so they are taken before it is closed.
    const RequestWatchdog::Outcome outcome = m_watchdog.outcome();
    const http_status_t status = httpGetStatus(m_http.get());
    const int error = httpError(m_http.get());
    m_http.reset();
    if (outcome == RequestWatchdog::Cancelled || cancelled()) {
        throw RunCancelled();
    }
    ErrorDetails facts = asked;
    facts.server = m_server.name();
    facts.milliseconds = m_timeouts.request.count();
    // libcups marks a login given up as "authorization canceled".
    if (answer == Answer::Status &&
        (status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED)) {
        m_bodySent = false;  // refused: no job was made of it
        if (login.declined) {
            throw Error(Cause::LoginDeclined, std::move(facts));
        }
        facts.count = login.asked;
        throw Error(Cause::LoginRefused, std::move(facts));
    }
    if (answer == Answer::Status) {
        m_bodySent = false;
        facts.words = httpStatus(status);
        throw Error(Cause::RequestRefused, std::move(facts));
    }
    if (m_bodySent && !body.empty()) {
        // The server has the whole document and may yet make a job of it.
        if (outcome == RequestWatchdog::TimedOut) {
            throw Error(Cause::TimedOutAfterDocument, std::move(facts));
        }
        if (answer == Answer::Broken) {
            throw Error(Cause::UnreadableAfterDocument, std::move(facts));
        }
        throw Error(Cause::DroppedAfterDocument, std::move(facts));
    }
    m_bodySent = false;
    if (outcome == RequestWatchdog::TimedOut) {
        throw Error(Cause::RequestTimedOut, std::move(facts));
    }
    if (answer == Answer::Broken) {
        throw Error(Cause::UnreadableAnswer, std::move(facts));
    }
    // EPIPE and ECONNRESET just mean that the server hung up, which the last case says better than
    // the system's words would.
    if (error != 0 && error != EPIPE && error != ECONNRESET) {
        facts.words = std::strerror(error);
        throw Error(Cause::CommunicationFailed, std::move(facts));
    }
    throw Error(Cause::DroppedDuringRequest, std::move(facts));
}

}  // namespace horomi::cups
