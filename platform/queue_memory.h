#pragma once

#include <optional>
#include <string>

#include "platform/thread_annotations.h"

namespace horomi {

// What the printer remembers about print queues between runs: the server's
// default queue as last seen (at start-up or by a run), the queue kept from
// an earlier session, and a kept queue that a run found gone, until taken.
// May be used from any thread: the start-up lookup, a run and the window
// share it.
class QueueMemory {
public:
    void rememberDefault(std::string queue) EXCLUDES(m_mutex);
    std::optional<std::string> rememberedDefault() const EXCLUDES(m_mutex);

    void keep(std::string queue) EXCLUDES(m_mutex);
    std::string kept() const EXCLUDES(m_mutex);
    // The kept queue `queue` is gone: it is kept no more, and named once by
    // takeGone. Nothing happens if another queue is kept by now.
    void keptIsGone(const std::string& queue) EXCLUDES(m_mutex);
    // A queue to be named once by takeGone, kept or not.
    void noteGone(std::string queue) EXCLUDES(m_mutex);
    std::string takeGone() EXCLUDES(m_mutex);

private:
    // Guards all three.
    mutable Mutex m_mutex;
    std::optional<std::string> m_default GUARDED_BY(m_mutex);
    std::string m_kept GUARDED_BY(m_mutex);
    std::string m_gone GUARDED_BY(m_mutex);
};

}  // namespace horomi
