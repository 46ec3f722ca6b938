#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "problems/random_source.h"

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

// A clock whose readings follow from one seed (splitmix64), so that a run
// that drew from it can be replayed exactly from the seed alone.
class SeededClock : public Clock {
public:
    explicit SeededClock(std::uint64_t seed) : m_state(seed) {}

    std::uint32_t seedReading() override {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::uint32_t>(z ^ (z >> 31));
    }

private:
    std::uint64_t m_state;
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
