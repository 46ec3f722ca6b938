#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "platform/print_login.h"

namespace horomi {

// Whether the print server still has a queue ("name" or "name/instance"),
// asked as the print run asks: within its bounds, ending on cancel
// (RunCancelled), a login asked through askLogin. nullopt when the server
// does not answer; a refused question throws its Error. Asks the server;
// never call it on the window's thread.
std::optional<bool> printServerHasQueue(const std::string& queue, const std::atomic<bool>& cancel,
                                        const AskLogin& askLogin);

}  // namespace horomi
