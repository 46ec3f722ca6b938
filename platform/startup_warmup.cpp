#include "platform/startup_warmup.h"

#include <utility>

#include "platform/queue_memory.h"
#include "printing/pdf_pictures.h"

namespace horomi {

StartupWarmUp::StartupWarmUp(const PdfPictureSet& pictures, QueueMemory& memory,
                             LookUpDefault lookUp)
    : m_thread([this, &pictures, &memory, lookUp = std::move(lookUp)] {
          try {
              pictures.encodeAll();
          } catch (...) {
              // The first sheet tries again and reports it.
          }
          if (!lookUp) {
              return;
          }
          try {
              if (std::optional<std::string> queue = lookUp(m_closing)) {
                  memory.rememberDefault(*queue);
              }
          } catch (...) {
              // Looked up again when a run needs it.
          }
      }) {}

StartupWarmUp::~StartupWarmUp() {
    m_closing.store(true);
    await();
}

void StartupWarmUp::await() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace horomi
