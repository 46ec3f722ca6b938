#pragma once

// Print servers that misbehave, for tests, built on this machine only: TCP
// on 127.0.0.1 and unix sockets. Each one stops by itself when it goes: its
// thread is joined and every socket it opened is closed.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/loopback_socket.h"

namespace horomi {

// Listens on 127.0.0.1, accepts every connection (at most 32), reads and
// drops whatever arrives and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // "127.0.0.1:PORT", for cupsSetServer.
    std::string address() const;

private:
    void run();

    int m_listener = -1;
    int m_port = 0;
    Wakeup m_wakeup;
    std::thread m_thread;
};

// A listener on 127.0.0.1 whose backlog is full: it never accepts, and a
// few connections of its own fill the queue, so that the kernel drops a new
// connection's first packet and connect never completes.
class FullBacklog {
public:
    FullBacklog();
    ~FullBacklog();
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    std::string address() const;
    // Whether a probe connection stayed unanswered for 300 ms after filling.
    bool blocks() const { return m_blocks; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    bool m_blocks = false;
};

// A port of 127.0.0.1 where nothing listens: connecting is refused.
std::string refusingAddress();

// A host lookup that knows no name. Test programs that ask for host names
// install it first and put it back after a lookup of their own, never the
// system's resolver: its name server lies outside this machine, and a lookup
// left running after a case would still reach it.
std::vector<std::string> noNameKnown(const std::string& host);

// A unix socket that passes every connection on to another unix socket (a
// private server's) until the requests have carried `stallAfter` bytes in
// all; from then on it passes nothing more in either direction on any
// connection and accepts new ones without serving them: a server that hung
// in the middle of a request.
class StallingForwarder {
public:
    explicit StallingForwarder(std::string target);
    ~StallingForwarder();
    StallingForwarder(const StallingForwarder&) = delete;
    StallingForwarder& operator=(const StallingForwarder&) = delete;

    // The socket to give to cupsSetServer.
    std::string socket() const { return (m_dir / "fwd.sock").string(); }
    // Request bytes passed on so far, and connections accepted.
    std::size_t forwarded() const { return m_forwarded.load(); }
    int connections() const { return m_connections.load(); }
    void stallAfter(std::size_t bytes) { m_limit.store(bytes); }

private:
    void run();

    std::string m_target;
    std::filesystem::path m_dir;
    int m_listener = -1;
    std::atomic<std::size_t> m_limit;
    std::atomic<std::size_t> m_forwarded{0};
    std::atomic<int> m_connections{0};
    Wakeup m_wakeup;
    std::thread m_thread;
};

// The process id of a private server started on a folder (scripts/
// private-cups.sh keeps it in <dir>/cupsd.pid); 0 when none.
pid_t serverPid(const std::filesystem::path& serverDir);

// Stops a process with SIGSTOP, and continues it when resumed or gone.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid);
    ~StoppedProcess() { resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    bool stopped() const { return m_pid > 0; }
    void resume();

private:
    pid_t m_pid;
};

}  // namespace horomi
