#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "handwriting/ink.h"
#include "handwriting/recognizer.h"

namespace horomi::handwriting::testing {

struct AnswerPlacement;  // handwriting/testing/pen_digits.h

// Answers read right of those tried.
struct Tally {
    std::size_t right = 0;
    std::size_t total = 0;

    void add(bool ok) {
        right += ok ? 1 : 0;
        ++total;
    }
    double percent() const {
        return total == 0 ? 0.0 : 100.0 * static_cast<double>(right) / static_cast<double>(total);
    }
};

// The size of an answer area, in the page's units.
struct AreaSize {
    float width = 0;
    float height = 0;
};

// The largest number an answer area of the practice view holds.
inline constexpr int kLargestInArea = 20;

// The bands of the gap between two digits, as a part of the wider digit's
// width: overlapping a little, touching, close, apart.
inline constexpr std::array<float, 5> kGapBands = {-0.1f, 0.0f, 0.1f, 0.4f, 1.0f};

// How the real pen digits of some writers read, each written into areas of
// the given sizes in turn, placed as randomPlacement() places them.
struct PenTrials {
    Tally singles;  // each digit of each writer
    Tally pairs;    // 10..20 in the writer's own digits
    std::array<Tally, kGapBands.size() - 1> pairsByGap;
    std::vector<std::string> misread;  // "14 as 19", one a miss
};

// Reads writers [firstWriter, endWriter) of penDigits(): every digit
// `singles` times, and every number 10..20 `pairs` times, in the writer's
// own digits (each of their samples in turn).
PenTrials penTrials(const Recognizer& recognizer, int firstWriter, int endWriter,
                    std::span<const AreaSize> areas, int singles, int pairs, std::uint32_t seed);

// The number (0..99) written in one writer's own digits, each a sample of
// theirs picked at random.
Ink penNumber(int writer, int number, const AnswerPlacement& placement, std::mt19937& random);

// What an answer read as, for the lists of misses: the number, "?" or
// "nothing".
std::string readAs(const Answer& answer);

}  // namespace horomi::handwriting::testing
