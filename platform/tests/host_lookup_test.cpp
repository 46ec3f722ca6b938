// Host names of the print server looked up through the system's own resolver,
// in a network and mount namespace of the test's own: only a loopback
// interface, and a resolv.conf that names a stub name server on 127.0.0.1.
// Nothing can leave this machine, and the machine's name server is never
// asked. Where the namespaces cannot be made, the tests are skipped.

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/cups/job_submitter.h"
#include "platform/cups/questions.h"
#include "platform/testing/bounded_submitter.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/print_server_answers.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/scripted_print_server.h"
#include "platform/testing/timing.h"
#include "printing/error.h"
#include "printing/run_progress.h"

namespace horomi {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Why the namespaces could not be made; empty when they were.
std::string g_notIsolated = "not tried";

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Moves this (still single-threaded) process into namespaces of its own.
std::string isolate() {
    // Making these namespaces takes privilege (CAP_SYS_ADMIN), so for an ordinary user this
    // normally fails. The returned text then becomes the reason shown when the tests are skipped.
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return systemError("unshare");
    }
    // Mounts made here stay here.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return systemError("making / private");
    }
    // Interface flags are read and set by ioctl on a socket; this one is only a handle for that
    // and sends nothing.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        return systemError("reading the loopback's flags");
    }
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    const bool up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    if (!up) {
        return systemError("starting the loopback");
    }
    char path[] = "/tmp/horomi-resolv-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) {
        return systemError("mkstemp");
    }
    // With a silent server, one question costs the resolver about 5 s twice, so 10 s. That is far
    // beyond the 1.3 s the tests allow, so a bound that does not hold shows up clearly.
    const std::string text = "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    // The bind mount covers /etc/resolv.conf in this mount namespace only; the machine's own file
    // is not changed.
    const bool bound = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    // The mount keeps the file itself alive, so its name in /tmp can go whether or not the mount
    // worked.
    unlink(path);
    if (!bound) {
        return systemError("mounting resolv.conf");
    }
    return {};
}

// A name server on 127.0.0.1:53 that answers every A question with
// 127.0.0.1 and every other with no address, or answers nothing at all.
class StubNameServer {
public:
    explicit StubNameServer(bool answers) : m_answers(answers) {
        m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // A nameserver line in resolv.conf carries no port, so the resolver asks on 53. In a
        // network namespace of its own this cannot collide with a name server the machine runs.
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket < 0 ||
            bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            throw std::runtime_error(systemError("stub name server"));
        }
        // Started only after the bind, so a question sent as soon as the constructor returns waits
        // in the socket even if the thread is not running yet.
        m_thread = std::thread([this] { run(); });
    }
    // The order matters: run() polls without a time limit, so join() would hang without the
    // wake-up, and the socket may be closed only once the thread has stopped using it.
    ~StubNameServer() {
        m_wakeup.wake();
        m_thread.join();
        close(m_socket);
    }
    StubNameServer(const StubNameServer&) = delete;
    StubNameServer& operator=(const StubNameServer&) = delete;

    int questions() const { return m_questions.load(); }

private:
    void run() {
        std::array<pollfd, 2> fds{{{m_socket, POLLIN, 0}, {m_wakeup.fd(), POLLIN, 0}}};
        std::array<unsigned char, 512> query{};
        // An event on the wake-up descriptor ends the loop even when a question is waiting too.
        while (poll(fds.data(), fds.size(), -1) > 0 && fds[1].revents == 0) {
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t size = recvfrom(m_socket, query.data(), query.size(), 0,
                                          reinterpret_cast<sockaddr*>(&from), &length);
            // A DNS header is 12 bytes; the test also drops a failed receive, which gives -1.
            if (size < 12) {
                continue;
            }
            // Counted before the choice to answer, so a silent stub can still prove that it was
            // asked.
            ++m_questions;
            if (!m_answers) {
                continue;
            }
            // The question: its name's labels, then its type and class.
            std::size_t end = 12;
            // Each label is a length byte and that many characters. For printhost.test, end goes
            // from 12 to 22 to 27, where the zero byte ends the name.
            while (end < static_cast<std::size_t>(size) && query[end] != 0) {
                end += query[end] + 1u;
            }
            // Steps over the zero byte, two bytes of type and two of class: 27 becomes 32, with
            // the type at 28 and 29. A question cut short ends past the received size and is
            // dropped below.
            end += 5;
            if (end > static_cast<std::size_t>(size)) {
                continue;
            }
            const bool wantsA = query[end - 4] == 0 && query[end - 3] == 1;
            // Copying the query keeps its ID, by which the resolver matches the answer to its
            // question. Whatever followed the question is left out, so the remaining record counts
            // are cleared below.
            std::vector<unsigned char> answer(query.begin(),
                                              query.begin() + static_cast<long>(end));
            answer[2] = 0x81;  // a response, recursion desired and available
            answer[3] = 0x80;
            answer[4] = 0;
            answer[5] = 1;  // one question
            answer[6] = 0;
            answer[7] = wantsA ? 1 : 0;
            std::fill(answer.begin() + 8, answer.begin() + 12, 0);
            if (wantsA) {
                const unsigned char record[] = {0xc0, 0x0c, 0, 1, 0,   1, 0, 0,
                                                0,    60,   0, 4, 127, 0, 0, 1};
                answer.insert(answer.end(), std::begin(record), std::end(record));
            }
            sendto(m_socket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   length);
        }
    }

    bool m_answers;
    int m_socket = -1;
    std::atomic<int> m_questions{0};
    Wakeup m_wakeup;
    std::thread m_thread;
};

class HostLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_notIsolated.empty()) {
            GTEST_SKIP() << "no namespaces of the test's own (" << g_notIsolated
                         << "): the system's resolver is not used";
        }
    }
};

TEST_F(HostLookupTest, ANameServerThatNeverAnswersCostsNoMoreThanTheBounds) {
    StubNameServer silent(false);
    ScriptedPrintServer scripted({});
    // The port is that of a running server, so only the name lookup stands between the client and
    // an answer.
    ServerOverride override("printhost.test:" + std::to_string(scripted.port()));
    auto start = SteadyClock::now();
    EXPECT_FALSE(printServerAnswers(1s));
    EXPECT_LT(secondsSince(start), 1.3);

    std::atomic<bool> cancel{false};
    const CancelLater user(cancel, 300ms);
    start = SteadyClock::now();
    EXPECT_THROW(defaultQueue(kRunTimeouts, cancel), RunCancelled);
    // The cancel comes after 0.3 s; the other 0.25 s is the time allowed for noticing it in
    // mid-lookup.
    EXPECT_LT(secondsSince(start), 0.3 + 0.25);

    start = SteadyClock::now();
    try {
        CupsJobSubmitter bounded("scripted", kNeverCancelled, boundedBy(Timeouts{1s, 2s, 100ms}));
        bounded.submit(std::vector<std::byte>(100, std::byte{'%'}));
        ADD_FAILURE() << "a job went to a server whose name was never found";
    } catch (const Error& error) {
        // The message must blame the name, so that a failure for some other reason does not pass.
        EXPECT_NE(std::string(error.what()).find("名前を引けません"), std::string::npos)
            << error.what();
    }
    EXPECT_LT(secondsSince(start), 1.3);
    // Without this, a lookup that failed at once without asking anyone would meet the time limits
    // too.
    EXPECT_GT(silent.questions(), 0) << "the resolver did not ask the stub";
    EXPECT_EQ(scripted.jobsAccepted(), 0);
}

// The counterpart of the silent case: the same name and kind of server, but a stub that answers,
// which shows that the failures there came from the lookup.
TEST_F(HostLookupTest, ANameTheNameServerKnowsReachesTheServer) {
    StubNameServer stub(true);
    ScriptedPrintServer scripted({});
    ServerOverride override("printhost.test:" + std::to_string(scripted.port()));
    EXPECT_TRUE(printServerAnswers(1s));
    EXPECT_EQ(defaultQueue(Timeouts{1s, 2s, 100ms}), std::optional<std::string>("scripted"));
    EXPECT_GT(stub.questions(), 0);
}

}  // namespace
}  // namespace horomi

// A failed isolate() does not end the program: its text makes each test skip itself in SetUp.
int main(int argc, char** argv) {
    // Before any thread starts: the namespaces are the process's.
    horomi::g_notIsolated = horomi::isolate();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
