#pragma once

#include <cstdint>

namespace horomi {

// Where the random source takes each new seed from. The program reads the
// machine's monotonic counter (platform/counter_seeds.h); tests script the
// seeds, or take them from one seed (problems/splitmix64_seeds.h), to replay
// exact runs.
class SeedSource {
public:
    virtual ~SeedSource() = default;
    // The program's seeds are the low 32 bits of a high-resolution monotonic
    // counter, or of a millisecond tick count where no such counter can be read.
    virtual std::uint32_t nextSeed() = 0;
};

// The one shared pseudo-random source of the program: a 32-bit linear
// congruential generator, state := state * 134775813 + 1 (mod 2^32).
class RandomSource {
public:
    explicit RandomSource(SeedSource& seeds) : m_seeds(&seeds) {}

    // The state becomes the seed source's next seed.
    void reseed() { m_state = m_seeds->nextSeed(); }

    // Advances the state and returns 0 .. bound - 1: the upper 32 bits of the
    // 64-bit product of bound and the advanced state. A bound of 0 or less gives 0.
    std::int32_t randomBelow(std::int32_t bound);

    // Advances the state and returns it divided by 2^32: a value in [0, 1).
    double randomReal();

    std::uint32_t state() const { return m_state; }
    void setState(std::uint32_t state) { m_state = state; }

private:
    std::uint32_t advance();

    SeedSource* m_seeds;
    std::uint32_t m_state = 0;
};

}  // namespace horomi
