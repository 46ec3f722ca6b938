/*
 * Ends a request at its deadline or on cancel, and a connect on cancel only. The sender arms,
 * waits in libcups and disarms, while one thread, kept from request to request, looks at what is
 * armed. keepWaiting makes the same check on the sender's side; both go through goOnLocked, so
 * they agree on one outcome.
 */
#include "platform/cups/request_bound.h"

#include <algorithm>

#include <sys/socket.h>

namespace horomi {

RequestBound::~RequestBound() {
    {
        const MutexLock lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void RequestBound::arm(int fd, Clock::time_point end, const std::atomic<bool>* cancel) {
    {
        const MutexLock lock(m_mutex);
        m_fd = fd;
        m_end = end;
        m_cancel = cancel;
        // An outcome left from the last request would make goOnLocked end the new one at once.
        m_outcome.store(Waiting);
        startWatching();
        if (!m_sleeping) {
            return;  // it looks again within kLook: a request costs no wake
        }
    }
    m_wake.notify_all();
}

void RequestBound::armConnect(int* flag, const std::atomic<bool>* cancel) {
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

void RequestBound::startWatching() {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { watch(); });
    }
}

void RequestBound::disarm() {
    const MutexLock lock(m_mutex);
    m_fd = -1;
    m_connectFlag = nullptr;
}

bool RequestBound::goOn() {
    const MutexLock lock(m_mutex);
    return goOnLocked();
}

bool RequestBound::goOnLocked() {
    if (outcome() != Waiting) {
        return false;
    }
    // Cancel is tested first, so a request both cancelled and late counts as Cancelled.
    if (m_cancel != nullptr && m_cancel->load()) {
        end(Cancelled);
    } else if (Clock::now() >= m_end) {
        end(TimedOut);
    }
    return outcome() == Waiting;
}

void RequestBound::end(Outcome outcome) {
    int waiting = Waiting;
    // Only Waiting can be replaced, so the first outcome stays until the next arm.
    m_outcome.compare_exchange_strong(waiting, outcome);
}

bool RequestBound::look() {
    if (m_fd >= 0 && !goOnLocked()) {
        // Shutdown wakes a read or write blocked on the sender's thread, yet leaves the descriptor
        // open for its owner to close.
        shutdown(m_fd, SHUT_RDWR);
        m_fd = -1;
    }
    if (m_connectFlag != nullptr && m_cancel != nullptr && m_cancel->load()) {
        std::atomic_ref<int>(*m_connectFlag).store(1);
        m_connectFlag = nullptr;
    }
    return m_fd >= 0 || m_connectFlag != nullptr;
}

void RequestBound::watch() {
    MutexLock lock(m_mutex);
    while (!m_stop) {
        if (look()) {
            const Clock::time_point next = Clock::now() + kLook;
            // With 20 ms left to the deadline this waits 20 ms, not kLook's 50.
            lock.waitUntil(m_wake, m_fd >= 0 ? std::min(next, m_end) : next);
        } else {
            m_sleeping = true;
            lock.wait(m_wake);
            m_sleeping = false;
        }
    }
}

int keepWaiting(http_t*, void* data) { return static_cast<RequestBound*>(data)->goOn() ? 1 : 0; }

ConnectCancel::ConnectCancel(RequestBound& bound, const std::atomic<bool>& cancel)
    : m_bound(&bound) {
    m_bound->armConnect(&m_flag, &cancel);
}

// Must disarm before m_flag goes, as the thread writes through its address.
ConnectCancel::~ConnectCancel() { m_bound->disarm(); }

}  // namespace horomi
