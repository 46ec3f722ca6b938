#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <cups/cups.h>

#include "platform/thread_annotations.h"

namespace horomi {

// The clock of every deadline on a print server connection.
using SteadyClock = std::chrono::steady_clock;

// One request's bounds: the deadline of its whole, and the cancel flag. A
// thread of its own, the watcher, shuts the socket down once either is
// reached, so that libcups' read or write returns however slowly the bytes
// come; libcups' timeout callback (keepWaiting) ends the silent waits
// between. While a connect lasts (ConnectCancel), the same watcher raises
// libcups' cancel flag of the connect once the cancel flag is raised.
//
// The watcher is started at the first arm and ended by the destructor. It
// sleeps without a timeout while nothing is armed; while something is, it
// looks every kLook (the cancel flag is an atomic that wakes no one) and at
// the deadline.
//
// arm, disarm and outcome are called by the thread that sends the request;
// goOn also by libcups' callback on that thread. The watcher shares what is
// armed with it under m_mutex.
class RequestWatchdog {
public:
    enum Outcome : int { Waiting, Cancelled, TimedOut };

    RequestWatchdog() = default;
    ~RequestWatchdog();
    RequestWatchdog(const RequestWatchdog&) = delete;
    RequestWatchdog& operator=(const RequestWatchdog&) = delete;

    void arm(int fd, SteadyClock::time_point end, const std::atomic<bool>* cancel)
        EXCLUDES(m_mutex);
    // Once it returns the socket, or the connect's flag, is no longer touched.
    void disarm() EXCLUDES(m_mutex);

    Outcome outcome() const { return static_cast<Outcome>(m_outcome.load()); }
    // Whether the request may go on, for libcups' timeout callback.
    bool goOn() EXCLUDES(m_mutex);

private:
    friend class ConnectCancel;

    void armConnect(int* flag, const std::atomic<bool>* cancel) EXCLUDES(m_mutex);
    void startWatching() REQUIRES(m_mutex);
    bool goOnLocked() REQUIRES(m_mutex);
    void end(Outcome outcome);
    void watch() EXCLUDES(m_mutex);
    // One look at what is armed; false when nothing is left to watch.
    bool look() REQUIRES(m_mutex);

    static constexpr std::chrono::milliseconds kLook{50};

    Mutex m_mutex;  // guards what is armed, the watcher's sleep and the stop
    std::condition_variable m_wake;
    int m_fd GUARDED_BY(m_mutex) = -1;
    SteadyClock::time_point m_end GUARDED_BY(m_mutex){};
    int* m_connectFlag GUARDED_BY(m_mutex) = nullptr;
    const std::atomic<bool>* m_cancel GUARDED_BY(m_mutex) = nullptr;
    bool m_sleeping GUARDED_BY(m_mutex) = false;  // the watcher waits with no timeout
    bool m_stop GUARDED_BY(m_mutex) = false;
    std::atomic<int> m_outcome{Waiting};
    std::thread m_thread;  // the watcher, started by the sender
};

// libcups' timeout callback; data is the RequestWatchdog.
int keepWaiting(http_t* http, void* data);

// libcups reads a plain int to cancel a connect, which it checks between
// short polls. While a connect lasts, the watchdog's watcher sets it once the
// run's cancel flag is raised.
class ConnectCancel {
public:
    ConnectCancel(RequestWatchdog& watchdog, const std::atomic<bool>& cancel);
    ~ConnectCancel();
    ConnectCancel(const ConnectCancel&) = delete;
    ConnectCancel& operator=(const ConnectCancel&) = delete;

    int* flag() { return &m_flag; }

private:
    RequestWatchdog* m_watchdog;
    // Written by the watcher through an atomic_ref, read by libcups.
    alignas(std::atomic_ref<int>::required_alignment) int m_flag = 0;
};

}  // namespace horomi
