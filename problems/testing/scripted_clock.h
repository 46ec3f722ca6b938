#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "problems/random_source.h"
#include "problems/seeded_clock.h"

namespace horomi {

// A clock that gives the readings it was handed, in order, repeating the last
// one once they run out (0 when it was handed none). Counts its readings.
class ScriptedClock : public Clock {
public:
    explicit ScriptedClock(std::vector<std::uint32_t> readings = {})
        : m_readings(std::move(readings)) {}

    std::uint32_t seedReading() override {
        const std::size_t i = readingCount++;
        if (m_readings.empty()) return 0;
        return m_readings[i < m_readings.size() ? i : m_readings.size() - 1];
    }

    std::size_t readingCount = 0;

private:
    std::vector<std::uint32_t> m_readings;
};

// The seed of a test's SeededClock: HOROMI_TEST_SEED when set, so that a
// failure can be replayed, else a new one each run. Tests show it in their
// failure messages (SCOPED_TRACE(seedTrace(seed))).
inline std::uint64_t testSeed() {
    if (const char* text = std::getenv("HOROMI_TEST_SEED")) {
        return std::strtoull(text, nullptr, 10);
    }
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

inline std::string seedTrace(std::uint64_t seed) {
    return "replay with HOROMI_TEST_SEED=" + std::to_string(seed);
}

}  // namespace horomi
