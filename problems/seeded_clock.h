#pragma once

#include <cstdint>

#include "problems/random_source.h"

namespace horomi {

// A clock whose readings follow from one seed (splitmix64), so that a run
// that drew from it can be replayed exactly from the seed alone: the browser
// page's ?seed=, the desktop PDF tool's --seed and the tests' seeds all
// give the same sheets for the same seed.
class SeededClock final : public Clock {
public:
    explicit SeededClock(std::uint64_t seed) : m_state(seed) {}

    std::uint32_t seedReading() override;

private:
    std::uint64_t m_state;
};

}  // namespace horomi
