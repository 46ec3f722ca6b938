/*
 * Steps one 32-bit state per draw and scales it to an integer range or a fraction.
 */
#include "problems/random_source.h"

namespace horomi {

std::uint32_t RandomSource::advance() {
    m_state = m_state * 134775813u + 1u;  // unsigned: wraps modulo 2^32
    return m_state;
}

std::int32_t RandomSource::randomBelow(std::int32_t bound) {
    // The draw happens before the bound is checked, so a bound of 0 or less still advances the
    // state.
    const std::uint64_t product =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(bound)) * advance();
    if (bound <= 0) {
        return 0;
    }
    return static_cast<std::int32_t>(product >> 32);
}

double RandomSource::randomReal() { return static_cast<double>(advance()) / 4294967296.0; }

}  // namespace horomi
