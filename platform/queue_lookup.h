#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace horomi {

// Whether the print server still has a queue ("name" or "name/instance"),
// asked on a connection of its own that gives up after `bound` for the
// connection and again for the answer: nullopt when the server does not
// answer. Asks the server; never call it on the window's thread.
std::optional<bool> printServerHasQueue(const std::string& queue, std::chrono::milliseconds bound);

}  // namespace horomi
