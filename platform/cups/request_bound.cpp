#include "platform/cups/request_bound.h"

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
    const MutexLock lock(m_mutex);
    m_fd = fd;
    m_end = end;
    m_cancel = cancel;
    m_outcome.store(Waiting);
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { watch(); });
    }
}

void RequestBound::disarm() {
    const MutexLock lock(m_mutex);
    m_fd = -1;
}

bool RequestBound::goOn() {
    const MutexLock lock(m_mutex);
    return goOnLocked();
}

bool RequestBound::goOnLocked() {
    if (outcome() != Waiting) {
        return false;
    }
    if (m_cancel != nullptr && m_cancel->load()) {
        end(Cancelled);
    } else if (Clock::now() >= m_end) {
        end(TimedOut);
    }
    return outcome() == Waiting;
}

void RequestBound::end(Outcome outcome) {
    int waiting = Waiting;
    m_outcome.compare_exchange_strong(waiting, outcome);
}

void RequestBound::watch() {
    MutexLock lock(m_mutex);
    while (!m_stop) {
        if (m_fd >= 0 && !goOnLocked()) {
            shutdown(m_fd, SHUT_RDWR);
            m_fd = -1;
        }
        lock.waitUntil(m_wake, Clock::now() + kLook);
    }
}

int keepWaiting(http_t*, void* data) { return static_cast<RequestBound*>(data)->goOn() ? 1 : 0; }

ConnectCancel::ConnectCancel(const std::atomic<bool>& cancel)
    : m_thread([this, &cancel](std::stop_token stop) {
          std::unique_lock lock(m_mutex);
          while (!stop.stop_requested()) {
              if (cancel.load()) {
                  std::atomic_ref<int>(m_flag).store(1);
                  return;
              }
              m_wake.wait_for(lock, stop, std::chrono::milliseconds(20), [] { return false; });
          }
      }) {}

ConnectCancel::~ConnectCancel() {
    m_thread.request_stop();
    m_thread.join();
}

}  // namespace horomi
