// The watcher of a connection's requests: it ends a request whose deadline
// passed or whose run was cancelled by shutting its socket down, raises
// libcups' cancel flag of a connect, and sleeps while it has nothing to
// watch.

#include "platform/cups/request_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/testing/timing.h"

namespace horomi {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A connected pair of sockets whose far end never answers.
struct SilentPeer {
    // Nothing is written to fds[1], so a blocking read on fds[0] returns only once someone shuts
    // the socket down.
    SilentPeer() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SilentPeer() {
        close(fds[0]);
        close(fds[1]);
    }
    // A copy would close the same two descriptors a second time.
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    int near() const { return fds[0]; }

    int fds[2] = {-1, -1};
};

// Linux lists one directory per thread here, named by thread id, so the difference of two
// snapshots shows which threads started in between.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// How often a thread of this process has gone to sleep and woken again.
long wakeups(const std::string& thread) {
    std::ifstream status("/proc/self/task/" + thread + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The match is on the start of the line, which keeps out the "nonvoluntary_ctxt_switches:"
        // line. stol skips the blank after the colon.
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    // No such thread, or no such line in its status.
    return -1;
}

TEST(RequestWatchdogTest, ARequestEndsAtItsDeadlineOrOnCancelHoweverSilentTheServer) {
    struct Row {
        const char* name;
        std::chrono::milliseconds deadline;
        std::chrono::milliseconds cancelAfter;  // 0: never
        RequestWatchdog::Outcome outcome;
    };
    // Each row puts the other trigger out of reach, so both requests should end about 0.3 s after
    // arming and one time limit fits both.
    const Row rows[] = {
        {"the deadline passes", 300ms, 0ms, RequestWatchdog::TimedOut},
        {"the run is cancelled", 10s, 300ms, RequestWatchdog::Cancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SilentPeer peer;
        RequestWatchdog watchdog;
        std::atomic<bool> cancel{false};
        // Filled only for the row that cancels, and declared after the flag so that it is
        // destroyed before it.
        std::optional<CancelLater> user;
        if (row.cancelAfter > 0ms) {
            user.emplace(cancel, row.cancelAfter);
        }
        const auto start = SteadyClock::now();
        watchdog.arm(peer.near(), start + row.deadline, &cancel);
        char byte = 0;
        // Blocks until the watcher acts; 0 is the end of the stream that a shutdown gives a
        // waiting reader.
        EXPECT_EQ(read(peer.near(), &byte, 1), 0) << "the socket was not shut down";
        watchdog.disarm();
        EXPECT_EQ(watchdog.outcome(), row.outcome);
        EXPECT_LT(secondsSince(start), 0.3 + 0.3 * kSlowdown);
        // The refusal to go on outlasts disarm().
        EXPECT_FALSE(watchdog.goOn());
    }
}

TEST(RequestWatchdogTest, AConnectIsCancelledThroughLibcupsFlag) {
    RequestWatchdog watchdog;
    std::atomic<bool> cancel{false};
    {
        ConnectCancel connect(watchdog, cancel);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(*connect.flag(), 0) << "raised without a cancel";
        cancel = true;
        const auto start = SteadyClock::now();
        // The flag is a plain int that another thread raises, hence the atomic_ref. The 2 s limit
        // turns a missing cancel into a failed check, not a hang.
        while (std::atomic_ref<int>(*connect.flag()).load() == 0 && secondsSince(start) < 2.0) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(std::atomic_ref<int>(*connect.flag()).load(), 1);
        EXPECT_LT(secondsSince(start), 0.2 * kSlowdown);
    }
}

TEST(RequestWatchdogTest, TheWatcherSleepsWhileNothingIsArmed) {
    SilentPeer peer;
    RequestWatchdog watchdog;
    // Taken after the watchdog is made, so the one new thread has to come from arm().
    const std::set<std::string> before = threadIds();
    const std::atomic<bool> never{false};
    watchdog.arm(peer.near(), SteadyClock::now() + 10s, &never);
    std::set<std::string> started;
    for (const std::string& id : threadIds()) {
        if (!before.contains(id)) {
            started.insert(id);
        }
    }
    // ASSERT, because begin() of an empty set must not be dereferenced below.
    ASSERT_EQ(started.size(), 1u) << "the watchdog's one watcher";
    const std::string watcher = *started.begin();
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(wakeups(watcher), 1) << "an armed request is looked at";
    watchdog.disarm();
    std::this_thread::sleep_for(200ms);  // its last look ends the watch
    // Read only after that last look, so any later change is a needless wakeup.
    const long asleep = wakeups(watcher);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(wakeups(watcher), asleep) << "it woke with nothing armed";
}

}  // namespace
}  // namespace horomi
