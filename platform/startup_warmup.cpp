#include "platform/startup_warmup.h"

#include <utility>

#include "platform/queue_memory.h"
#include "printing/pdf_pictures.h"

namespace horomi {

StartupWarmUp::StartupWarmUp(const PdfPictureSet& pictures, std::shared_ptr<QueueMemory> memory,
                             LookUpDefault lookUp)
    : m_lookup(std::make_shared<Lookup>()) {
    if (lookUp) {
        std::thread([state = m_lookup, memory = std::move(memory), lookUp = std::move(lookUp)] {
            try {
                if (std::optional<std::string> queue = lookUp(state->closing)) {
                    memory->rememberDefault(*queue);
                }
            } catch (...) {
                // Looked up again when a run needs it.
            }
            {
                const MutexLock lock(state->mutex);
                state->done = true;
            }
            state->wake.notify_all();
        }).detach();
    } else {
        const MutexLock lock(m_lookup->mutex);
        m_lookup->done = true;
    }
    m_encoding = std::thread([&pictures] {
        try {
            pictures.encodeAll();
        } catch (...) {
            // The first sheet tries again and reports it.
        }
    });
}

StartupWarmUp::~StartupWarmUp() {
    m_lookup->closing.store(true);
    if (m_encoding.joinable()) {
        m_encoding.join();
    }
}

void StartupWarmUp::await() {
    if (m_encoding.joinable()) {
        m_encoding.join();
    }
    MutexLock lock(m_lookup->mutex);
    while (!m_lookup->done) {
        lock.wait(m_lookup->wake);
    }
}

}  // namespace horomi
