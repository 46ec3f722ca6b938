#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "problems/random_source.h"
#include "problems/splitmix64_seeds.h"

namespace horomi {

// Seeds as they were handed, in order, repeating the last one once they run
// out (0 when it was handed none). Counts the seeds it gave.
class ScriptedSeeds : public SeedSource {
public:
    explicit ScriptedSeeds(std::vector<std::uint32_t> seeds = {}) : m_seeds(std::move(seeds)) {}

    std::uint32_t nextSeed() override {
        const std::size_t i = seedCount++;
        if (m_seeds.empty()) return 0;
        return m_seeds[i < m_seeds.size() ? i : m_seeds.size() - 1];
    }

    std::size_t seedCount = 0;

private:
    std::vector<std::uint32_t> m_seeds;
};

// The seed of a test's Splitmix64Seeds: HOROMI_TEST_SEED when set, so that a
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
