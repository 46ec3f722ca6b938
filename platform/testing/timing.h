#pragma once

// Timing the waits that a test bounds or cancels, and watching a flag that
// another thread raises.

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

namespace horomi {

// How many times slower the program's own work runs in this build: the
// sanitizers slow it about threefold. Bounds that tell "did not wait on the
// print server" (well under a second) from "waited" (the server's bounds, 5 s
// and more) are multiplied by it, so that they hold in every build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
inline constexpr double kSlowdown = 3.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr double kSlowdown = 3.0;
#else
inline constexpr double kSlowdown = 1.0;
#endif
#else
inline constexpr double kSlowdown = 1.0;
#endif

// Seconds since a point of the steady clock.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A user who presses Cancel: raises the flag `after` from now, on a thread
// of its own that is joined when this goes.
class CancelLater {
public:
    CancelLater(std::atomic<bool>& flag, std::chrono::milliseconds after)
        : m_thread([&flag, after] {
              std::this_thread::sleep_for(after);
              flag = true;
          }) {}

private:
    std::jthread m_thread;
};

// Whether a flag was ever seen raised, sampled every 5 ms on a thread of
// its own until stop().
class FlagWatch {
public:
    explicit FlagWatch(const std::atomic<bool>& flag)
        : m_thread([this, &flag](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  m_seen = m_seen || flag.load();
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}

    bool stop() {
        m_thread.request_stop();
        m_thread.join();
        return m_seen.load();
    }

private:
    std::atomic<bool> m_seen{false};
    std::jthread m_thread;  // last: it reads m_seen at once
};

}  // namespace horomi
