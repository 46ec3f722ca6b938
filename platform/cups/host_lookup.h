#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace horomi {

// The lookup of the print server's host name: its numeric addresses
// ("192.0.2.7", "2001:db8::7"), none when the name is unknown. The system's
// resolver unless replaced; an empty function puts it back. Numeric
// addresses, "localhost" and unix sockets are never looked up. May be called
// from any thread.
using HostLookup = std::function<std::vector<std::string>(const std::string& host)>;
void setHostLookup(HostLookup lookup);

// The print server's host name looked up with the lookup in use on a thread
// of its own, waited for until `end`, looking at `cancel` every `poll`: its
// numeric addresses (none when the name is unknown), nullopt when the lookup
// did not end in time. Throws RunCancelled.
//
// The lookup may block for as long as the name service takes, and a lookup
// of the system's (getaddrinfo) cannot be cancelled: its thread is left to
// end by itself, sharing nothing with the caller, so that neither a cancel
// nor the end of the program waits for it.
std::optional<std::vector<std::string>> lookUpHostBy(const std::string& host,
                                                     std::chrono::steady_clock::time_point end,
                                                     const std::atomic<bool>& cancel,
                                                     std::chrono::milliseconds poll);

}  // namespace horomi
