#pragma once

#include "problems/random_source.h"

namespace horomi {

// Seeds read from the machine's high-resolution monotonic counter.
class CounterSeeds final : public SeedSource {
public:
    std::uint32_t nextSeed() override;
};

}  // namespace horomi
