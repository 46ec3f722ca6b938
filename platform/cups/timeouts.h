#pragma once

#include <chrono>

namespace horomi {

// How long the print server may keep us waiting. Every wait looks at the
// cancel flag at least once per `poll`.
struct Timeouts {
    // Until the connection is open, the lookup of the server's name included.
    std::chrono::milliseconds connect;
    // One request, from its first byte sent to the last byte of its answer,
    // however slowly the bytes come. A login asked meanwhile does not count.
    std::chrono::milliseconds request;
    std::chrono::milliseconds poll;
};

// The bounds of a print run on its worker thread.
inline constexpr Timeouts kRunTimeouts{std::chrono::seconds(5), std::chrono::seconds(15),
                                       std::chrono::milliseconds(200)};
// The bounds of the quick questions the window's thread asks.
inline constexpr Timeouts kQuickTimeouts{std::chrono::seconds(1), std::chrono::seconds(2),
                                         std::chrono::milliseconds(100)};

}  // namespace horomi
