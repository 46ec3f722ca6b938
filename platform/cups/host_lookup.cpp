#include "platform/cups/host_lookup.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <thread>
#include <utility>

#include <netdb.h>
#include <sys/socket.h>

#include "platform/thread_annotations.h"
#include "printing/error.h"

namespace horomi {
namespace {

// The system's resolver.
std::vector<std::string> systemLookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    std::vector<std::string> addresses;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return addresses;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        std::array<char, NI_MAXHOST> text{};
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text.data(), text.size(), nullptr, 0,
                        NI_NUMERICHOST) == 0) {
            addresses.emplace_back(text.data());
        }
    }
    freeaddrinfo(found);
    return addresses;
}

// The lookup in use, for the whole process; may be used from any thread. A
// lookup under way has a copy of its own.
struct LookupInUse {
    Mutex mutex;  // guards lookup
    HostLookup lookup GUARDED_BY(mutex);
};

LookupInUse& lookupInUse() {
    static LookupInUse inUse;
    return inUse;
}

HostLookup currentLookup() {
    LookupInUse& inUse = lookupInUse();
    const MutexLock lock(inUse.mutex);
    return inUse.lookup ? inUse.lookup : HostLookup(systemLookup);
}

// What one lookup's thread shares with its caller, kept alive by both.
struct Pending {
    Mutex mutex;  // guards addresses
    std::condition_variable done;
    std::optional<std::vector<std::string>> addresses GUARDED_BY(mutex);
};

}  // namespace

std::optional<std::vector<std::string>> lookUpHostBy(const std::string& host,
                                                     std::chrono::steady_clock::time_point end,
                                                     const std::atomic<bool>& cancel,
                                                     std::chrono::milliseconds poll) {
    auto pending = std::make_shared<Pending>();
    // Detached: the system's lookup (getaddrinfo) cannot be cancelled and may
    // take as long as the name service does, so no cancel, no bound and no
    // end of the program may wait for it. It owns all it touches (the host,
    // a copy of the lookup, the pending answer) and ends by itself.
    std::thread([pending, host, lookup = currentLookup()] {
        std::vector<std::string> found;
        try {
            found = lookup(host);
        } catch (...) {
            // Unknown, as far as the caller can tell.
        }
        {
            const MutexLock lock(pending->mutex);
            pending->addresses = std::move(found);
        }
        pending->done.notify_all();
    }).detach();
    MutexLock lock(pending->mutex);
    while (!pending->addresses) {
        if (cancel.load()) {
            throw RunCancelled();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return std::nullopt;
        }
        lock.waitUntil(pending->done, std::min(end, now + poll));
    }
    return *pending->addresses;
}

void setHostLookup(HostLookup lookup) {
    LookupInUse& inUse = lookupInUse();
    const MutexLock lock(inUse.mutex);
    inUse.lookup = std::move(lookup);
}

}  // namespace horomi
