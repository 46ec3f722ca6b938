/*
 * Steps a 64-bit state by a fixed odd constant, mixes a copy and returns its low 32 bits.
 */
#include "problems/splitmix64_seeds.h"

namespace horomi {

std::uint32_t Splitmix64Seeds::nextSeed() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
}

}  // namespace horomi
