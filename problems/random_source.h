#pragma once

#include <cstdint>

namespace horomi {

// The clock the random source reseeds from. The program reads the machine's
// monotonic counter (platform/system_clock.h); tests script the readings to
// replay exact seeds.
class Clock {
public:
    virtual ~Clock() = default;
    // The low 32 bits of a high-resolution monotonic counter, or of a
    // millisecond tick count where no such counter can be read.
    virtual std::uint32_t seedReading() = 0;
};

// The one shared pseudo-random source of the program: a 32-bit linear
// congruential generator, state := state * 134775813 + 1 (mod 2^32).
class RandomSource {
public:
    explicit RandomSource(Clock& clock) : m_clock(&clock) {}

    // The state becomes the clock's current reading.
    void reseedFromClock() { m_state = m_clock->seedReading(); }

    // Advances the state and returns 0 .. bound - 1: the upper 32 bits of the
    // 64-bit product of bound and the advanced state. A bound of 0 or less gives 0.
    std::int32_t randomBelow(std::int32_t bound);

    // Advances the state and returns it divided by 2^32: a value in [0, 1).
    double randomReal();

    std::uint32_t state() const { return m_state; }
    void setState(std::uint32_t state) { m_state = state; }

private:
    std::uint32_t advance();

    Clock* m_clock;
    std::uint32_t m_state = 0;
};

}  // namespace horomi
