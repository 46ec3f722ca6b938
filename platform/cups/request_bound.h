#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include <cups/cups.h>

#include "platform/thread_annotations.h"

namespace horomi {

// One request's bounds: the deadline of its whole, and the cancel flag. A
// thread of its own shuts the socket down once either is reached, so that
// libcups' read or write returns however slowly the bytes come; libcups'
// timeout callback (keepWaiting) ends the silent waits between.
//
// arm, disarm and outcome are called by the thread that sends the request;
// goOn also by libcups' callback on that thread. The watching thread shares
// the armed request with it under m_mutex.
class RequestBound {
public:
    using Clock = std::chrono::steady_clock;
    enum Outcome : int { Waiting, Cancelled, TimedOut };

    RequestBound() = default;
    ~RequestBound();
    RequestBound(const RequestBound&) = delete;
    RequestBound& operator=(const RequestBound&) = delete;

    // Not woken for each request (a sheet costs a request): the thread looks
    // every kLook, which also bounds how late a deadline or cancel is seen.
    void arm(int fd, Clock::time_point end, const std::atomic<bool>* cancel) EXCLUDES(m_mutex);
    // Once it returns the socket is no longer touched.
    void disarm() EXCLUDES(m_mutex);

    Outcome outcome() const { return static_cast<Outcome>(m_outcome.load()); }
    // Whether the request may go on, for libcups' timeout callback.
    bool goOn() EXCLUDES(m_mutex);

private:
    bool goOnLocked() REQUIRES(m_mutex);
    void end(Outcome outcome);
    void watch() EXCLUDES(m_mutex);

    static constexpr std::chrono::milliseconds kLook{50};

    // Guards the armed request and the stop, between the sender and the
    // watching thread.
    Mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd GUARDED_BY(m_mutex) = -1;
    Clock::time_point m_end GUARDED_BY(m_mutex){};
    const std::atomic<bool>* m_cancel GUARDED_BY(m_mutex) = nullptr;
    bool m_stop GUARDED_BY(m_mutex) = false;
    std::atomic<int> m_outcome{Waiting};
    std::thread m_thread;  // started at the first request, by the sender
};

// libcups' timeout callback; data is the RequestBound.
int keepWaiting(http_t* http, void* data);

// libcups reads a plain int to cancel a connect, which it checks between
// short polls. While a connect lasts, a thread copies the run's flag into it.
class ConnectCancel {
public:
    explicit ConnectCancel(const std::atomic<bool>& cancel);
    ~ConnectCancel();
    ConnectCancel(const ConnectCancel&) = delete;
    ConnectCancel& operator=(const ConnectCancel&) = delete;

    int* flag() { return &m_flag; }

private:
    // Written by the thread through an atomic_ref, read by libcups.
    alignas(std::atomic_ref<int>::required_alignment) int m_flag = 0;
    std::mutex m_mutex;  // guards nothing: only for the wait between looks
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};

}  // namespace horomi
