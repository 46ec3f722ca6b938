/*
 * Keeps three queue names under one lock that each method holds for its whole body, so callers get
 * copies and never a reference into shared state.
 */
#include "platform/queue_memory.h"

#include <utility>

namespace horomi {

void QueueMemory::rememberDefault(std::string queue) {
    const MutexLock lock(m_mutex);
    m_default = std::move(queue);
}

std::optional<std::string> QueueMemory::rememberedDefault() const {
    const MutexLock lock(m_mutex);
    return m_default;
}

void QueueMemory::keep(std::string queue) {
    const MutexLock lock(m_mutex);
    m_kept = std::move(queue);
}

std::string QueueMemory::kept() const {
    const MutexLock lock(m_mutex);
    return m_kept;
}

void QueueMemory::keptIsGone(const std::string& queue) {
    const MutexLock lock(m_mutex);
    // Another queue may have been kept since the caller asked about this one; comparing under the
    // lock leaves that newer choice alone.
    if (m_kept == queue) {
        m_kept.clear();
        m_gone = queue;
    }
}

void QueueMemory::noteGone(std::string queue) {
    const MutexLock lock(m_mutex);
    m_gone = std::move(queue);
}

std::string QueueMemory::takeGone() {
    const MutexLock lock(m_mutex);
    return std::exchange(m_gone, std::string());
}

}  // namespace horomi
