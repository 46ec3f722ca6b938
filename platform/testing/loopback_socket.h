#pragma once

// The sockets the tests' own servers are built of, on this machine only:
// TCP on 127.0.0.1, and a socket pair that wakes a server's thread.

#include <string>

namespace horomi {

// A socket pair to wake a server's thread when it should stop.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    int fd() const { return m_fds[0]; }
    void wake();

private:
    int m_fds[2] = {-1, -1};
};

// A TCP socket listening on 127.0.0.1 on a port the kernel picks, which is
// written to *port. Throws std::runtime_error when the system refuses.
int listenOnLoopback(int backlog, int* port);

// Starts a connection to 127.0.0.1:port without waiting for it.
int startConnect(int port);

// "127.0.0.1:PORT", for cupsSetServer.
std::string loopbackAddress(int port);

}  // namespace horomi
