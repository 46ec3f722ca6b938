/*
 * Bounds blocking libcups calls with a watcher thread. arm and armConnect store the request or
 * connect under m_mutex and wake the watcher if it sleeps; look then acts on it, and disarm takes
 * it back. The outcome outlives disarm, so the sender can still read afterwards why its call
 * ended.
 */
#include "platform/cups/request_watchdog.h"

#include <algorithm>

#include <sys/socket.h>

namespace horomi {

RequestWatchdog::~RequestWatchdog() {
    {
        const MutexLock lock(m_mutex);
        m_stop = true;
    }
    // The watcher may be in a wait with no timeout; without this wake the join would hang.
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void RequestWatchdog::arm(int fd, SteadyClock::time_point end, const std::atomic<bool>* cancel) {
    {
        const MutexLock lock(m_mutex);
        m_fd = fd;
        m_end = end;
        m_cancel = cancel;
        m_outcome.store(Waiting);
        startWatching();
        if (!m_sleeping) {
            return;  // it looks again within kLook: a request costs no wake
        }
    }
    m_wake.notify_all();
}

void RequestWatchdog::armConnect(int* flag, const std::atomic<bool>* cancel) {
    {
        const MutexLock lock(m_mutex);
        m_connectFlag = flag;
        m_cancel = cancel;
        startWatching();
        if (!m_sleeping) {
            return;
        }
    }
    m_wake.notify_all();
}

// A new watcher needs no wake: it blocks on m_mutex until the caller lets go, then looks before it
// ever sleeps.
void RequestWatchdog::startWatching() {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { watch(); });
    }
}

void RequestWatchdog::disarm() {
    // The lock waits out a look in progress, which may be using the descriptor or the flag.
    const MutexLock lock(m_mutex);
    m_fd = -1;
    m_connectFlag = nullptr;
}

bool RequestWatchdog::goOn() {
    const MutexLock lock(m_mutex);
    return goOnLocked();
}

bool RequestWatchdog::goOnLocked() {
    if (outcome() != Waiting) {
        return false;
    }
    if (m_cancel != nullptr && m_cancel->load()) {
        end(Cancelled);
    } else if (SteadyClock::now() >= m_end) {
        end(TimedOut);
    }
    return outcome() == Waiting;
}

void RequestWatchdog::end(Outcome outcome) {
    int waiting = Waiting;
    m_outcome.compare_exchange_strong(waiting, outcome);
}

bool RequestWatchdog::look() {
    if (m_fd >= 0 && !goOnLocked()) {
        shutdown(m_fd, SHUT_RDWR);
        m_fd = -1;
    }
    // Tests cancel alone, not goOnLocked: m_end belongs to a request, and may be unset or long
    // past during a connect.
    if (m_connectFlag != nullptr && m_cancel != nullptr && m_cancel->load()) {
        std::atomic_ref<int>(*m_connectFlag).store(1);
        m_connectFlag = nullptr;
    }
    return m_fd >= 0 || m_connectFlag != nullptr;
}

void RequestWatchdog::watch() {
    MutexLock lock(m_mutex);
    while (!m_stop) {
        if (look()) {
            const SteadyClock::time_point next = SteadyClock::now() + kLook;
            lock.waitUntil(m_wake, m_fd >= 0 ? std::min(next, m_end) : next);
        } else {
            // Set under the lock that the wait releases, so arm either sees it and notifies, or
            // stored its request before the look above.
            m_sleeping = true;
            lock.wait(m_wake);
            m_sleeping = false;
        }
    }
}

int keepWaiting(http_t*, void* data) { return static_cast<RequestWatchdog*>(data)->goOn() ? 1 : 0; }

ConnectCancel::ConnectCancel(RequestWatchdog& watchdog, const std::atomic<bool>& cancel)
    : m_watchdog(&watchdog) {
    m_watchdog->armConnect(&m_flag, &cancel);
}

ConnectCancel::~ConnectCancel() { m_watchdog->disarm(); }

}  // namespace horomi
