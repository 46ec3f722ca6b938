#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "handwriting/ink.h"
#include "handwriting/testing/trace.h"

namespace horomi::handwriting::testing {

// Ink that is not an answer of one or two digits, and what kind it is.
struct Scribble {
    std::string_view kind;
    Ink ink;
};

// The kinds made, each as often as the others: a zigzag crossing out, a
// tangle, a held-out digit crossed out, loops, an area inked over, scattered
// taps, a speck, a sign (- + x =) and three held-out digits in a row.
std::vector<std::string_view> scribbleKinds();

// `count` scribbles from `seed`, the same for the same arguments on every
// machine; the crossed-out and three-digit ones take held-out digits.
std::vector<Scribble> scribbles(std::uint32_t seed, int count);

}  // namespace horomi::handwriting::testing
