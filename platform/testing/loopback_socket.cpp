/*
 * Creates the loopback listeners and non-blocking client connections that the fault servers use,
 * and the socket pair that ends their poll loops. A failed system call becomes a
 * std::runtime_error carrying the errno text, and a descriptor that is returned belongs to the
 * caller, who must close it.
 */
#include "platform/testing/loopback_socket.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace horomi {
namespace {

[[noreturn]] void throwSocketError(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

Wakeup::Wakeup() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0) {
        throwSocketError("socketpair");
    }
}

Wakeup::~Wakeup() {
    close(m_fds[0]);
    close(m_fds[1]);
}

void Wakeup::wake() {
    // The byte stays in the pair until somebody reads it, so a wake sent before the thread reaches
    // poll is not lost.
    const char byte = 1;
    (void)!write(m_fds[1], &byte, 1);
}

int listenOnLoopback(int backlog, int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throwSocketError("socket");
    }
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    // Port 0 lets the kernel choose at bind; getsockname then overwrites address with the port it
    // chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throwSocketError("listen on 127.0.0.1");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

int startConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        throwSocketError("socket");
    }
    sockaddr_in address = loopback(port);
    // EINPROGRESS is the normal result on a non-blocking socket; the caller polls for POLLOUT to
    // learn the outcome.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
        errno != EINPROGRESS) {
        close(fd);
        throwSocketError("connect to 127.0.0.1");
    }
    return fd;
}

std::string loopbackAddress(int port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace horomi
