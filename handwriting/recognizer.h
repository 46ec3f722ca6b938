#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "handwriting/digit_network.h"
#include "handwriting/ink.h"
#include "handwriting/path_network.h"
#include "handwriting/preparation.h"

namespace horomi::handwriting {

enum class Reading : std::uint8_t {
    Empty,       // no ink at all
    Number,      // a whole number of one or two digits
    Unreadable,  // ink that is not such a number: scribbles, signs, a speck, three digits
};

struct Answer {
    Reading reading = Reading::Empty;
    int number = -1;     // 0..99 when reading is Number, else -1
    int digitCount = 0;  // the digits written, 1 or 2, when reading is Number
    // How sure the network was of each digit written (0..1), in writing order.
    std::array<float, 2> confidence{};
};

// Reads answers of one or two handwritten digits. Reading is a pure
// function of the ink: a Recognizer is immutable once made, and one may be
// used from several threads at once.
class Recognizer {
public:
    // The network compiled into the program.
    Recognizer();
    // The networks of weights files of tools/recognizer/ (finetune.py and
    // train_paths.py); throws ModelError when one is not such a file.
    explicit Recognizer(std::span<const std::byte> model,
                        std::span<const std::byte> paths = embeddedPathModel());

    // The answer written in ink. `largest` is the largest number the answer
    // area can hold (never the answer itself): of two ways to read ink, a
    // number above it must be much likelier than one within it. Only
    // numbers of two digits are weighed this way.
    Answer read(const Ink& ink, int largest = 99) const;
    // The same reading for ink already drawn: a bitmap of ink coverage
    // 0..1, as rasterise() makes it from strokes (an MNIST image is one).
    Answer readRaster(const Raster& raster) const;

private:
    // The ink read as the pen wrote it: its strokes as one digit, or parted
    // into the digit written first and the one written after; none when no
    // way is plainly right.
    std::optional<Answer> readStrokes(const Ink& ink, int largest) const;

    // Reads the shapes of a raster; ink, when given, is what it was drawn
    // from.
    Answer readShapes(const Raster& raster, const Ink* ink) const;
    // The digits of the segments, or none when the network is less sure of
    // one of them than sureEnough; noDigit tells whether it took the last
    // one it read for no digit at all. lookAgain: see classify().
    std::optional<Answer> readDigits(const Raster& raster, const Ink* ink,
                                     std::span<const Segment> digits, float sureEnough,
                                     bool& noDigit, bool lookAgain = false) const;

    // Three shapes read as two digits when one of them alone is no digit
    // and, joined to a neighbour, makes one; none when no joining does.
    std::optional<Answer> readWithPiece(const Raster& raster, const Ink* ink,
                                        std::span<const Segment, 3> shapes) const;

    // How likely each class is for one prepared digit: the network's
    // reading, with "not a digit" weighed down, and when lookAgain, looked at
    // again if it is unsure.
    std::array<float, kClasses> classify(const DigitImage& image, bool lookAgain) const;
    // The same for some strokes of ink drawn on their own, with the way the
    // pen went through them.
    std::array<float, kClasses> classifyStrokes(const Ink& part) const;

    DigitNetwork m_network;
    PathNetwork m_paths;
};

}  // namespace horomi::handwriting
