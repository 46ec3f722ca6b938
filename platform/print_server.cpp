#include "platform/print_server.h"

#if HOROMI_USE_CUPS
#include <cups/cups.h>

#include "platform/cups/questions.h"
#endif

namespace horomi {

#if HOROMI_USE_CUPS
namespace {
// A unix socket in a folder that does not exist: connecting fails at once.
constexpr const char* kNowhere = "/nonexistent/horomi/no-print-server.sock";
}  // namespace

bool printerSettingsAnswer(std::chrono::milliseconds bound) {
    return printerSettingsAnswered(bound);
}

// libcups keeps the server per thread, so this touches no other thread.
PrintServerMuted::PrintServerMuted() : m_previous(cupsServer()) { cupsSetServer(kNowhere); }

PrintServerMuted::~PrintServerMuted() { cupsSetServer(m_previous.c_str()); }
#else
bool printerSettingsAnswer(std::chrono::milliseconds) { return true; }

PrintServerMuted::PrintServerMuted() = default;

PrintServerMuted::~PrintServerMuted() = default;
#endif

}  // namespace horomi
