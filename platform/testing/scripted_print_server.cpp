/*
 * Answers IPP print requests over plain HTTP, and goes wrong on purpose in the way the setup
 * names. The constructor opens the listener and starts run(), which hands each accepted socket to
 * a thread in serve(). There a Connection cuts the byte stream into requests, answerIpp() and
 * answerPrintJob() turn a request into a Reply, and serve() sends it and then goes on, closes or
 * holds as its ending says. The threads share the setup, unchanged after construction, some atomic
 * counters and one wakeup descriptor that their polls watch; waking it lets the destructor join
 * them.
 */
#include "platform/testing/scripted_print_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace horomi {
namespace {

// Frees the IPP message on every way out of answerIpp(), early returns included.
struct IppDelete {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using Message = std::unique_ptr<ipp_t, IppDelete>;

// A request as read off the connection.
struct HttpRequest {
    std::string method;
    std::string resource;
    std::string authorization;
    std::string body;
};

// Reads from a socket it does not own: run()'s thread closes the descriptor once serve() returns.
// Bytes past the current request stay in m_buffer and begin the next one.
class Connection {
public:
    Connection(int fd, int wakeup) : m_fd(fd), m_wakeup(wakeup) {}

    // The next request; nullopt when the client went or the server stops.
    std::optional<HttpRequest> next() {
        std::size_t end = 0;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore()) {
                return std::nullopt;
            }
        }
        HttpRequest request;
        // Keeps the last header's line end, so that each search for "\r\n" below finds one. For
        // "POST / HTTP/1.1\r\nHost: x\r\n\r\n" end is 24: head takes 26 bytes, the buffer drops
        // 28, and the resource is the 1 byte between the spaces at 4 and 6.
        const std::string head = m_buffer.substr(0, end + 2);
        m_buffer.erase(0, end + 4);
        const std::size_t space = head.find(' ');
        request.method = head.substr(0, space);
        request.resource = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        // Stays 0 when no Content-Length comes, which makes the body empty.
        std::size_t length = 0;
        for (std::size_t line = head.find("\r\n") + 2; line < head.size();) {
            const std::size_t stop = head.find("\r\n", line);
            const std::string field = head.substr(line, stop - line);
            line = stop + 2;
            const std::size_t colon = field.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            // HTTP header names ignore case, so they are compared in lower case; the value keeps
            // its case, since serve() compares the login exactly.
            std::string name = field.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string value = field.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (name == "content-length") {
                length = std::stoul(value);
            } else if (name == "authorization") {
                request.authorization = value;
            }
        }
        // The body is taken whole before any answer, so that even a refused request leaves the
        // buffer at the start of the next one.
        while (m_buffer.size() < length) {
            if (!readMore()) {
                return std::nullopt;
            }
        }
        request.body = m_buffer.substr(0, length);
        m_buffer.erase(0, length);
        return request;
    }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // May take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
            // closed connection into an error return instead of a SIGPIPE that would end the test
            // program.
            const ssize_t count = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (count <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
        return true;
    }
    // Waits; false when the server stops meanwhile.
    bool pause(int msec) {
        pollfd wake{m_wakeup, POLLIN, 0};
        // 0 means that the time ran out with no wakeup.
        return poll(&wake, 1, msec) == 0;
    }
    // Waits until the client goes or the server stops.
    void hold() {
        std::array<pollfd, 2> fds{{{m_fd, POLLIN, 0}, {m_wakeup, POLLIN, 0}}};
        std::array<char, 4096> sink{};
        while (poll(fds.data(), fds.size(), -1) > 0 && fds[1].revents == 0) {
            // Whatever the client still sends is dropped; reading it is what reveals the close, as
            // a count of 0.
            if (recv(m_fd, sink.data(), sink.size(), 0) <= 0) {
                return;
            }
        }
    }

private:
    bool readMore() {
        std::array<pollfd, 2> fds{{{m_fd, POLLIN, 0}, {m_wakeup, POLLIN, 0}}};
        // Watches the wakeup too, so that a silent client cannot keep the server from stopping.
        // Nobody drains the wakeup, so one wake is seen by every thread.
        if (poll(fds.data(), fds.size(), -1) <= 0 || fds[1].revents != 0) {
            return false;
        }
        std::array<char, 64 * 1024> piece{};
        const ssize_t count = recv(m_fd, piece.data(), piece.size(), 0);
        if (count <= 0) {
            return false;
        }
        m_buffer.append(piece.data(), static_cast<std::size_t>(count));
        return true;
    }

    int m_fd;
    int m_wakeup;
    std::string m_buffer;
};

// The part of a request body not yet parsed. It is a view, so the body must outlive it.
struct ByteSource {
    std::string_view rest;
};

// Read callback for ippReadIO: hands out the next bytes and moves on. At the end it returns 0, so
// a message cut short fails to parse.
ssize_t readBytes(void* context, ipp_uchar_t* buffer, size_t length) {
    ByteSource& source = *static_cast<ByteSource*>(context);
    const std::size_t count = std::min(length, source.rest.size());
    std::memcpy(buffer, source.rest.data(), count);
    source.rest.remove_prefix(count);
    return static_cast<ssize_t>(count);
}

ssize_t writeBytes(void* context, ipp_uchar_t* buffer, size_t length) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), length);
    return static_cast<ssize_t>(length);
}

std::string httpAnswer(std::string_view status, std::string_view body,
                       std::string_view extra = {}) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: application/ipp\r\n" +
           std::string(extra) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body);
}

// Serializes the response through writeBytes. The state is set back to idle first, because
// ippWriteIO resumes from the message's state; it reports IPP_STATE_DATA once all attributes are
// written.
std::string ippBody(ipp_t* response) {
    std::string bytes;
    ippSetState(response, IPP_STATE_IDLE);
    while (ippWriteIO(&bytes, writeBytes, 1, nullptr, response) != IPP_STATE_DATA) {
    }
    return bytes;
}

// The whole header value a client must send, scheme included. The buffer holds the encoding of up
// to 381 bytes: 127 groups of 4 characters and the final zero.
std::string basicAuthorization(const std::string& user, const std::string& password) {
    const std::string pair = user + ":" + password;
    std::array<char, 512> encoded{};
    httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), pair.c_str(),
                   static_cast<int>(pair.size()));
    return "Basic " + std::string(encoded.data());
}

}  // namespace

ScriptedPrintServer::ScriptedPrintServer(ScriptedServerSetup setup) : m_setup(std::move(setup)) {
    m_listener = listenOnLoopback(16, &m_port);
    // Started last, when the port and the listener are set.
    m_thread = std::thread([this] { run(); });
}

ScriptedPrintServer::~ScriptedPrintServer() {
    m_wakeup.wake();
    // run() is joined first, since it alone adds to m_connections; after that the list can be
    // walked without a lock.
    m_thread.join();
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    close(m_listener);
}

std::string ScriptedPrintServer::address() const { return loopbackAddress(m_port); }

void ScriptedPrintServer::run() {
    constexpr std::size_t kMostConnections = 64;
    std::array<pollfd, 2> fds{{{m_wakeup.fd(), POLLIN, 0}, {m_listener, POLLIN, 0}}};
    while (poll(fds.data(), fds.size(), -1) >= 0 || errno == EINTR) {
        if (fds[0].revents != 0) {
            return;
        }
        if ((fds[1].revents & POLLIN) == 0) {
            continue;
        }
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // Finished threads stay in the list until the destructor, so this limits the connections
        // over the server's whole life, not those open at once.
        if (m_connections.size() >= kMostConnections) {
            close(client);
            continue;
        }
        m_connections.emplace_back([this, client] {
            serve(client);
            close(client);
        });
    }
}

void ScriptedPrintServer::serve(int client) {
    Connection connection(client, m_wakeup.fd());
    const std::string login = basicAuthorization(m_setup.user, m_setup.password);
    while (std::optional<HttpRequest> request = connection.next()) {
        Reply reply;
        // Checked before anything else, so it covers every request. The connection stays open
        // after the 401, and the client can repeat the request on it with a login.
        if (m_setup.mode == ScriptedMode::BasicLogin && request->authorization != login) {
            ++m_refusedLogins;
            reply.answer =
                "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                "Content-Length: 0\r\n\r\n";
        } else if (request->method != "POST") {
            reply.answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        } else {
            reply = answerIpp(request->body);
        }
        bool sent = true;
        if (reply.trickle) {
            // Each byte waits 100 ms first: the 48 bytes of the status line and Content-Type alone
            // take 4.8 s. After a failed pause or send, the remaining rounds do nothing.
            for (const char& byte : reply.answer) {
                sent = sent && connection.pause(100) && connection.send(std::string_view(&byte, 1));
            }
        } else if (!reply.answer.empty()) {
            sent = connection.send(reply.answer);
        }
        if (reply.ending == Ending::Hold) {
            connection.hold();
        }
        if (!sent || reply.ending != Ending::None) {
            return;
        }
    }
}

// Parses the IPP attributes at the front of the body; document data behind them is left unread in
// the source.
ScriptedPrintServer::Reply ScriptedPrintServer::answerIpp(const std::string& body) {
    ByteSource source{body};
    Message ipp(ippNew());
    if (ippReadIO(&source, readBytes, 1, nullptr, ipp.get()) != IPP_STATE_DATA) {
        return {"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", Ending::Close};
    }
    // Takes over the request's id, charset and language, which the client needs to match the
    // answer to its question.
    Message response(ippNewResponse(ipp.get()));
    ipp_t* out = response.get();
    Reply reply;
    switch (ippGetOperation(ipp.get())) {
        case IPP_OP_CUPS_GET_PRINTERS:
            if (m_setup.mode == ScriptedMode::ListStalls) {
                return {{}, Ending::Hold};
            }
            describeQueue(out);
            break;
        case IPP_OP_CUPS_GET_DEFAULT:
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
            describeQueue(out);
            break;
        case IPP_OP_PRINT_JOB:
            reply = answerPrintJob(out);
            reply.trickle = m_setup.mode == ScriptedMode::Trickle;
            break;
        default:
            ippSetStatusCode(out, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED);
            break;
    }
    // An answer or an ending already chosen is the scripted fault and goes out as it is; otherwise
    // the response built above is sent.
    if (reply.answer.empty() && reply.ending == Ending::None) {
        reply.answer = httpAnswer("200 OK", ippBody(out));
    }
    return reply;
}

ScriptedPrintServer::Reply ScriptedPrintServer::answerPrintJob(ipp_t* response) {
    ++m_documents;
    // Counts from 1 across all connections, refused jobs included, and doubles as the job id.
    const int number = ++m_printJobs;
    switch (m_setup.mode) {
        case ScriptedMode::CloseAfterDocument:
            return {{}, Ending::Close};
        case ScriptedMode::StallAfterHeaders:
            // Promises 200 bytes of body and sends none, so the client keeps waiting for them.
            return {
                "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
                "200\r\n\r\n",
                Ending::Hold};
        case ScriptedMode::BrokenBody:
            return {httpAnswer("200 OK", "this is no IPP answer at all")};
        case ScriptedMode::Busy:
            // With busyJobs 3, jobs 1 to 3 are refused and the fourth is accepted with id 4.
            if (number <= m_setup.busyJobs) {
                ippSetStatusCode(response, static_cast<ipp_status_t>(m_setup.busyStatus));
                if (!m_setup.busyMessage.empty()) {
                    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message",
                                 nullptr, m_setup.busyMessage.c_str());
                }
                return {httpAnswer("200 OK", ippBody(response))};
            }
            break;
        case ScriptedMode::RefuseSecondDocument:
            if (number == 2) {
                ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_POSSIBLE);
                ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                             "Document refused.");
                return {httpAnswer("200 OK", ippBody(response))};
            }
            break;
        default:
            break;
    }
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", number);
    ++m_accepted;
    return {};
}

// The same description serves the printer list, the default printer and the attributes of a
// printer, whichever name was asked for.
void ScriptedPrintServer::describeQueue(ipp_t* message) const {
    const std::string uri = "ipp://localhost/printers/" + m_setup.queue;
    ippAddString(message, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                 m_setup.queue.c_str());
    ippAddString(message, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                 uri.c_str());
    ippAddInteger(message, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddBoolean(message, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
}

}  // namespace horomi
