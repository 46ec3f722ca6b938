/*
 * Simulates print servers that swallow requests, leave a connect hanging, refuse it or hang
 * partway through a request, and can freeze a real server process with signals. SilentServer and
 * StallingForwarder each run one poll loop on their own thread: the constructor has the listener
 * ready before the thread starts, and the destructor wakes and joins the thread before it closes
 * the listener. StallingForwarder's loop keeps its client sockets in a Relay, while the limit and
 * the counters are atomics shared with the test's thread. FullBacklog needs no thread, since the
 * kernel's accept queue does the work.
 */
#include "platform/testing/loopback_faults.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace horomi {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxConnections = 32;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// True also when the connect failed, since poll reports errors without being asked; false means
// that msec passed with no answer or that poll itself failed.
bool connectsWithin(int fd, int msec) {
    pollfd wait{fd, POLLOUT, 0};
    return poll(&wait, 1, msec) > 0;
}

sockaddr_un unixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps a byte for the terminating zero copied below: Linux has 108 bytes in sun_path,
    // so the longest path is 107.
    if (path.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("unix socket path too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// The connections of a StallingForwarder: each client paired with a
// connection of its own to the target, and the clients held unserved. Used
// by the forwarder's thread alone; closes every socket when it goes.
class Relay {
public:
    Relay(const std::string& target, const std::atomic<std::size_t>& limit,
          std::atomic<std::size_t>& forwarded, std::atomic<int>& connections)
        : m_target(target), m_limit(limit), m_forwarded(forwarded), m_connections(connections) {}
    ~Relay() {
        while (!m_pairs.empty()) {
            closePair(m_pairs.size() - 1);
        }
        for (int fd : m_held) {
            close(fd);
        }
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Evaluated afresh each turn, so raising the limit lets existing pairs move again; clients in
    // m_held stay unserved.
    bool stalled() const { return m_forwarded.load() >= m_limit.load(); }

    // What to wait for: room to write what a direction holds, else (before
    // the stall) bytes to read.
    void addPollSet(bool stalled, std::vector<pollfd>& fds) const {
        // Each pipe gets at most one entry. While it holds unsent bytes it is not read, which
        // bounds pending to one buffer, and those bytes are still written after the stall.
        for (const Pipe& pipe : m_pipes) {
            if (!pipe.pending.empty()) {
                fds.push_back({pipe.to, POLLOUT, 0});
            } else if (!stalled) {
                fds.push_back({pipe.from, POLLIN, 0});
            }
        }
    }

    // A client just accepted (or -1): passed on to the target before the
    // stall and below the cap, else held.
    void take(int client, bool stalled) {
        const int total = static_cast<int>(m_pairs.size() + m_held.size());
        if (client < 0) {
            return;
        }
        if (stalled || total >= kMaxConnections) {
            m_held.push_back(client);
            return;
        }
        // Counted before the target is tried, so a client dropped because the connect fails is
        // included, while held ones are not.
        ++m_connections;
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = unixAddress(m_target);
        if (server < 0 ||
            connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(client);
            if (server >= 0) {
                close(server);
            }
            return;
        }
        setNonBlocking(server);
        m_pairs.push_back({client, server});
        m_pipes.push_back({client, server, true, {}});
        m_pipes.push_back({server, client, false, {}});
    }

    // Moves bytes where the poll set says it can, and closes both sides of
    // every connection where either side broke.
    void serve(std::span<const pollfd> ready) {
        // Closing waits until the events are handled, because closePair erases from m_pipes and
        // frees descriptor numbers that ready still mentions.
        std::vector<int> broken;
        for (const pollfd& fd : ready) {
            if (fd.revents == 0) {
                continue;
            }
            // One socket can be in the set twice, to be read for one pipe and written for the
            // other, so the event is needed to tell which pipe is meant.
            const bool writing = fd.events == POLLOUT;
            const auto pipe = std::find_if(m_pipes.begin(), m_pipes.end(), [&](const Pipe& p) {
                return writing ? p.to == fd.fd && !p.pending.empty() : p.from == fd.fd;
            });
            if (pipe != m_pipes.end() && !(writing ? write(*pipe) : read(*pipe))) {
                broken.push_back(pipe->from);
            }
        }
        for (int fd : broken) {
            const auto pair = std::find_if(m_pairs.begin(), m_pairs.end(), [&](const Pair& p) {
                return p.client == fd || p.server == fd;
            });
            // Both directions can break in one turn: with client 7 and server 8, broken may hold 7
            // and 8, and the second finds no pair left.
            if (pair != m_pairs.end()) {
                closePair(static_cast<std::size_t>(pair - m_pairs.begin()));
            }
        }
    }

private:
    // One direction of one connection: bytes read from `from` and not yet
    // written to `to`.
    struct Pipe {
        int from;
        int to;
        bool request;  // client to server
        std::vector<char> pending;
    };
    struct Pair {
        int client;
        int server;
    };

    // false when the connection broke.
    bool write(Pipe& pipe) {
        const ssize_t count =
            send(pipe.to, pipe.pending.data(), pipe.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno != EAGAIN) {
            return false;
        }
        if (count > 0) {
            pipe.pending.erase(pipe.pending.begin(), pipe.pending.begin() + count);
        }
        return true;
    }

    // Reads what the direction may pass on: requests only up to the limit.
    // false when the connection broke.
    bool read(Pipe& pipe) {
        std::size_t room = m_buffer.size();
        if (pipe.request) {
            // With a limit of 100000 and 65536 bytes forwarded, the room is 34464, so requests
            // stop exactly at the limit. The inner min gives 0 instead of a wrapped, huge number
            // when the limit was set below the count.
            room = std::min(room, m_limit.load() - std::min(m_limit.load(), m_forwarded.load()));
        }
        // A recv of zero bytes returns 0, which would be taken for the end of the connection
        // below.
        if (room == 0) {
            return true;
        }
        const ssize_t count = recv(pipe.from, m_buffer.data(), room, MSG_DONTWAIT);
        if (count == 0 || (count < 0 && errno != EAGAIN)) {
            return false;
        }
        if (count > 0) {
            // Replacing the content loses nothing, because addPollSet asks to read only while
            // pending is empty.
            pipe.pending.assign(m_buffer.begin(), m_buffer.begin() + count);
            if (pipe.request) {
                // Counted on reading rather than on sending, so bytes still in pending already use
                // up the limit.
                m_forwarded += static_cast<std::size_t>(count);
            }
        }
        return true;
    }

    void closePair(std::size_t index) {
        const Pair pair = m_pairs[index];
        close(pair.client);
        close(pair.server);
        std::erase_if(m_pipes, [&](const Pipe& pipe) {
            return pipe.from == pair.client || pipe.from == pair.server;
        });
        m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(index));
    }

    const std::string& m_target;
    const std::atomic<std::size_t>& m_limit;
    std::atomic<std::size_t>& m_forwarded;
    std::atomic<int>& m_connections;
    std::vector<Pair> m_pairs;
    std::vector<int> m_held;  // accepted after the stall or over the cap, never served
    std::vector<Pipe> m_pipes;
    std::array<char, 64 * 1024> m_buffer{};
};

}  // namespace

SilentServer::SilentServer() {
    m_listener = listenOnLoopback(kMaxConnections, &m_port);
    m_thread = std::thread([this] { run(); });
}

SilentServer::~SilentServer() {
    m_wakeup.wake();
    m_thread.join();
    close(m_listener);
}

std::string SilentServer::address() const { return loopbackAddress(m_port); }

void SilentServer::run() {
    std::vector<pollfd> fds{{m_wakeup.fd(), POLLIN, 0}, {m_listener, POLLIN, 0}};
    std::array<char, 64 * 1024> sink{};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        // Slots are not reused, so the cap of 32 counts the clients accepted over the server's
        // life, not those open now; the 2 stands for the wakeup and listener entries.
        if ((fds[1].revents & POLLIN) != 0 && fds.size() < kMaxConnections + 2) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                fds.push_back({client, POLLIN, 0});
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents != 0 && fds[i].fd >= 0 &&
                read(fds[i].fd, sink.data(), sink.size()) <= 0) {
                // Gone: keep the slot, poll ignores a negative descriptor.
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].fd >= 0) {
            close(fds[i].fd);
        }
    }
}

FullBacklog::FullBacklog() {
    m_listener = listenOnLoopback(0, &m_port);
    // Linux queues backlog + 1 connections; a few more make sure. Each try
    // is checked with a probe that must stay unanswered.
    for (int round = 0; round < 8 && !m_blocks; ++round) {
        m_fillers.push_back(startConnect(m_port));
        connectsWithin(m_fillers.back(), 50);
        // The first round only fills. If the queue holds one connection, the filler of round 1
        // already hangs and its probe stays unanswered, so three sockets are enough.
        if (round < 1) {
            continue;
        }
        const int probe = startConnect(m_port);
        m_blocks = !connectsWithin(probe, 300);
        // An answered probe has itself taken a place in the queue, so it stays open as a filler.
        m_fillers.push_back(probe);
    }
}

FullBacklog::~FullBacklog() {
    for (int fd : m_fillers) {
        close(fd);
    }
    close(m_listener);
}

std::string FullBacklog::address() const { return loopbackAddress(m_port); }

std::vector<std::string> noNameKnown(const std::string&) { return {}; }

std::string refusingAddress() {
    int port = 0;
    const int fd = listenOnLoopback(1, &port);
    close(fd);
    return loopbackAddress(port);
}

StallingForwarder::StallingForwarder(std::string target)
    : m_target(std::move(target)), m_limit(std::numeric_limits<std::size_t>::max()) {
    // A short folder of its own: a unix socket path has room for about 100
    // bytes.
    std::string pattern = (fs::temp_directory_path() / "horomi-fwd-XXXXXX").string();
    // mkdtemp writes the folder's final name into pattern, so m_dir is set after it, and socket()
    // gives the real path only from then on.
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("mkdtemp");
    }
    m_dir = pattern;
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(socket());
    if (m_listener < 0 ||
        bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, kMaxConnections) != 0) {
        fail("listen on " + socket());
    }
    m_thread = std::thread([this] { run(); });
}

StallingForwarder::~StallingForwarder() {
    m_wakeup.wake();
    m_thread.join();
    close(m_listener);
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

void StallingForwarder::run() {
    Relay relay(m_target, m_limit, m_forwarded, m_connections);
    for (;;) {
        const bool stalled = relay.stalled();
        // Rebuilt each turn since pairs come and go; fresh entries also have revents 0 when a
        // signal interrupts poll.
        std::vector<pollfd> fds{{m_wakeup.fd(), POLLIN, 0}, {m_listener, POLLIN, 0}};
        relay.addPollSet(stalled, fds);
        // Wakes now and then to see a new limit.
        if (poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            relay.take(accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK),
                       stalled);
        }
        // A connection taken just above is not in this set yet and is served from the next turn.
        relay.serve(std::span<const pollfd>(fds).subspan(2));
    }
}

pid_t serverPid(const fs::path& serverDir) {
    std::ifstream file(serverDir / "cupsd.pid");
    long pid = 0;
    // A missing file leaves pid at 0, which StoppedProcess takes as nothing to stop.
    file >> pid;
    return static_cast<pid_t>(pid);
}

// kill with 0 or a negative number can signal whole process groups, hence the check first. If the
// signal fails, m_pid is 0 and stopped() is false.
StoppedProcess::StoppedProcess(pid_t pid) : m_pid(pid > 0 && kill(pid, SIGSTOP) == 0 ? pid : 0) {}

void StoppedProcess::resume() {
    if (m_pid > 0) {
        kill(m_pid, SIGCONT);
        // Makes a second call do nothing, such as the destructor's after an explicit resume.
        m_pid = 0;
    }
}

}  // namespace horomi
