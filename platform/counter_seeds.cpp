/*
 * Makes a 32-bit seed from the current reading of a monotonic counter, falling back on a count of
 * milliseconds when the finer counter cannot be read.
 */
#include "platform/counter_seeds.h"

#include <chrono>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace horomi {

std::uint32_t CounterSeeds::nextSeed() {
#if defined(_WIN32)
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter)) {
        return static_cast<std::uint32_t>(counter.QuadPart);
    }
    return static_cast<std::uint32_t>(GetTickCount());
#else
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
        const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                                 static_cast<std::uint64_t>(now.tv_nsec);
        // Keeps the low 32 bits, which change fastest; they wrap about every 4.29 seconds, so a
        // later seed may be the smaller one.
        return static_cast<std::uint32_t>(nanoseconds);
    }
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ticks.count());
#endif
}

}  // namespace horomi
