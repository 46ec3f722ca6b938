#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/cups_spooler.h"

namespace horomi {

// The print server's host name looked up with the lookup in use (see
// setHostLookup) on a thread of its own, waited for until `end`, looking at
// `cancel` every `poll`: its numeric addresses (none when the name is
// unknown), nullopt when the lookup did not end in time. Throws
// RunCancelled. The lookup's thread shares nothing with the caller, so that
// it may outlive the wait, and the program, while the name service takes
// its time.
std::optional<std::vector<std::string>> lookUpHostBy(const std::string& host,
                                                     std::chrono::steady_clock::time_point end,
                                                     const std::atomic<bool>& cancel,
                                                     std::chrono::milliseconds poll);

}  // namespace horomi
