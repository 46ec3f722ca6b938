#pragma once

// Timing the waits that a test bounds or cancels.

#include <atomic>
#include <chrono>
#include <thread>

namespace horomi {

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

}  // namespace horomi
