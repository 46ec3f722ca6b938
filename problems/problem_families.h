#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "problems/problem_list.h"

namespace horomi {

// One kind of three-number problem, generated exhaustively: running it
// appends every problem of its kind, in ascending num1, num2, num3.
struct ProblemFamily {
    std::string_view caption;  // itself one of the family's problems
    std::int32_t op1;
    std::int32_t op2;
    std::int32_t count;  // problems appended per run
    void (*run)(ProblemList&);
};

// The families in their fixed table order; the mixed worksheets and the
// hidden family buttons follow this order.
enum class Family : std::size_t {
    TwoPlusTwoPlusTwo,       // "2+2+2"
    NinePlusOnePlusTwo,      // "9+1+2"
    NineMinusTwoMinusTwo,    // "9-2-2"
    TenMinusTwoMinusTwo,     // "10-2-2"
    TwelveMinusTwoMinusTwo,  // "12-2-2"
    NineMinusThreePlusTwo,   // "9-3+2"
    ThreePlusThreeMinusTwo,  // "3+3-2"
    NinePlusOneMinusTwo,     // "9+1-2"
    TenMinusThreePlusTwo,    // "10-3+2"
    TwelveMinusTwoPlusTwo,   // "12-2+2"
};

inline constexpr std::size_t kFamilyCount = 10;

extern const std::array<ProblemFamily, kFamilyCount> kProblemFamilies;

inline const ProblemFamily& family(Family f) {
    return kProblemFamilies[static_cast<std::size_t>(f)];
}

// Problems appended by running the families one after another.
inline std::int32_t problemCount(std::span<const Family> families) {
    std::int32_t n = 0;
    for (const Family f : families) n += family(f).count;
    return n;
}

}  // namespace horomi
