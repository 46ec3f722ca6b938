#pragma once

#include <cstdint>

#include "problems/random_source.h"

namespace horomi {

// Seeds that follow from one seed (splitmix64), so that a run
// that drew from it can be replayed exactly from the seed alone: the browser
// page's ?seed=, the desktop PDF tool's --seed and the tests' seeds all
// give the same sheets for the same seed.
class Splitmix64Seeds final : public SeedSource {
public:
    explicit Splitmix64Seeds(std::uint64_t seed) : m_state(seed) {}

    std::uint32_t nextSeed() override;

private:
    std::uint64_t m_state;
};

}  // namespace horomi
