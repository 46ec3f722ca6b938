#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "random_source.h"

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

}  // namespace horomi
