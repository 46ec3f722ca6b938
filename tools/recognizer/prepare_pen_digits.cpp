// Writes real pen digits and the forms first-graders write as the
// recogniser sees them, for the trainer:
//   prepare_pen_digits HELD_FIRST HELD_END VARIANTS OUT PATHS_OUT
// The pen digits of writers HELD_FIRST .. HELD_END - 1 are left out (they
// judge the network trained on the rest). OUT gets records of one label
// byte (0..9, or 10 for "not a digit") and a 28x28-byte image:
//  - each pen digit of the other writers, VARIANTS times, written into an
//    answer area at 40-90 % of its height, slanted and shaken at random;
//  - each first-grade form as often as ten writers' digit of its kind,
//    the same way;
//  - a 1 with a flag of every length and slope, as often as a form;
//  - the pieces the recogniser may take for a digit of two (a part of a
//    digit's strokes beside the rest) that are no bar: "not a digit", so
//    that the L of a 4 beside its bar is no 6;
//  - pen digits crossed out with a zigzag: "not a digit", as many as a
//    sixth of the digits;
//  - two digits of one writer written side by side (a 1 first in half of
//    them), drawn as one shape: "not a digit", as the recogniser must not
//    read a pair as one digit; as many as a third of the digits.
// Each record is drawn and fitted by the recogniser's own preparation, as
// it reads a digit's strokes. PATHS_OUT gets the digits' and the forms' pen
// paths as the path network reads them (penPath()): a label byte and
// kPathPoints x kPathValues float32 each. The same arguments give the same
// bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "handwriting/preparation.h"
#include "handwriting/testing/forms.h"
#include "handwriting/testing/pen_digits.h"

namespace {

using namespace horomi::handwriting;
using testing::PenDigit;
using testing::uniform;

constexpr std::uint32_t kSeed = 20270104;
constexpr std::uint8_t kNotADigit = 10;
// Answer areas of the practice view's sheets, in page units, from the
// largest (4 problems a row... 20 a sheet) to the smallest.
constexpr float kAreas[][2] = {{1200, 1016}, {800, 700}, {600, 500}, {520, 380}};

// A 1 whose flag runs down to the left from its top, `length` of its
// height long at `slope` radians below the horizontal.
PenDigit flaggedOne(float length, float slope) {
    const float x = length * std::cos(slope);
    const float y = length * std::sin(slope);
    return PenDigit{1, 0, {{{0.3f - x, y}, {0.3f, 0.0f}, {0.3f, 1.0f}}}};
}

// The two files written: the images and the digits' paths.
struct Outputs {
    std::ofstream& images;
    std::ofstream& paths;
};

void write(Outputs& outputs, std::uint8_t label, const Ink& ink) {
    if (label != kNotADigit) {
        const PenPath path = penPath(ink);
        outputs.paths.put(static_cast<char>(label));
        outputs.paths.write(reinterpret_cast<const char*>(path.data()),
                            static_cast<std::streamsize>(sizeof(float) * path.size()));
    }
    std::ofstream& out = outputs.images;
    const std::optional<Raster> raster = rasterise(ink);
    if (!raster) {
        return;
    }
    const DigitImage image = normaliseDigit(*raster, Segment{0, raster->width, 0, raster->height});
    std::vector<char> bytes(1 + image.size());
    bytes[0] = static_cast<char>(label);
    for (std::size_t i = 0; i < image.size(); ++i) {
        bytes[1 + i] = static_cast<char>(static_cast<std::uint8_t>(image[i] * 255.0f + 0.5f));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

testing::AnswerPlacement placement(std::mt19937& random) {
    const float* area = kAreas[random() % std::size(kAreas)];
    testing::AnswerPlacement p = testing::randomPlacement(random, area[0], area[1]);
    p.slant = uniform(random, -0.28f, 0.28f);
    p.wobble = uniform(random, 0.0f, 0.012f) * p.height;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: prepare_pen_digits HELD_FIRST HELD_END VARIANTS OUT PATHS_OUT\n");
        return 2;
    }
    const int heldFirst = std::atoi(argv[1]);
    const int heldEnd = std::atoi(argv[2]);
    const int variants = std::atoi(argv[3]);
    std::ofstream out(argv[4], std::ios::binary);
    std::ofstream paths(argv[5], std::ios::binary);
    if (!out || !paths) {
        std::fprintf(stderr, "prepare_pen_digits: cannot write %s or %s\n", argv[4], argv[5]);
        return 1;
    }
    Outputs files{out, paths};
    std::mt19937 random(kSeed);
    std::map<int, std::vector<const PenDigit*>> byWriter;
    std::size_t digits = 0;
    for (const PenDigit& digit : testing::penDigits()) {
        if (digit.writer >= heldFirst && digit.writer < heldEnd) {
            continue;
        }
        byWriter[digit.writer].push_back(&digit);
        for (int v = 0; v < variants; ++v) {
            const PenDigit* one[] = {&digit};
            write(files, static_cast<std::uint8_t>(digit.digit),
                  testing::writtenAnswer(one, placement(random)));
            ++digits;
        }
    }
    // Each form as often as ten writers' digit of its kind.
    const std::size_t formVariants = 20 * static_cast<std::size_t>(variants);
    for (const testing::DigitForm& form : testing::digitForms()) {
        const PenDigit digit{form.digit, 0, form.strokes};
        const PenDigit* one[] = {&digit};
        for (std::size_t v = 0; v < formVariants; ++v) {
            write(files, static_cast<std::uint8_t>(form.digit),
                  testing::writtenAnswer(one, placement(random)));
        }
    }
    for (std::size_t v = 0; v < formVariants; ++v) {
        const PenDigit one = flaggedOne(uniform(random, 0.1f, 0.5f), uniform(random, 0.3f, 1.2f));
        const PenDigit* digit[] = {&one};
        write(files, 1, testing::writtenAnswer(digit, placement(random)));
    }
    for (const auto& [writer, own] : byWriter) {
        for (const PenDigit* digit : own) {
            if (digit->strokes.size() < 2) {
                continue;
            }
            const PenDigit* one[] = {digit};
            for (int v = 0; v < variants / 4 + 1; ++v) {
                const Ink ink = testing::writtenAnswer(one, placement(random));
                for (const Parting& way : partings(ink)) {
                    for (const StrokeSet strokes : {way.first, way.second}) {
                        const Ink piece = partOf(ink, strokes);
                        float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
                        for (std::size_t i = 0; i + 1 < piece.xy.size(); i += 2) {
                            left = std::min(left, piece.xy[i]);
                            right = std::max(right, piece.xy[i]);
                            top = std::min(top, piece.xy[i + 1]);
                            bottom = std::max(bottom, piece.xy[i + 1]);
                        }
                        // A bar is a 1 wherever it stands.
                        if (right - left >= 0.3f * (bottom - top)) {
                            write(files, kNotADigit, piece);
                        }
                    }
                }
            }
        }
    }
    std::vector<const PenDigit*> all;
    for (const auto& [writer, own] : byWriter) {
        all.insert(all.end(), own.begin(), own.end());
    }
    for (std::size_t i = 0; i < digits / 6 && !all.empty(); ++i) {
        PenDigit crossed = *all[random() % all.size()];
        float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
        for (const testing::Polyline& line : crossed.strokes) {
            for (const auto& [x, y] : line) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        testing::Polyline zigzag;
        const int passes = 3 + static_cast<int>(random() % 6);
        const float slope = uniform(random, -0.4f, 0.4f);
        for (int k = 0; k <= passes; ++k) {
            const float y =
                top + (bottom - top) * (static_cast<float>(k) / static_cast<float>(passes) +
                                        uniform(random, -0.08f, 0.08f));
            const float x =
                (k % 2 == 0 ? left : right) + uniform(random, -0.15f, 0.15f) * (right - left + 1);
            zigzag.push_back({x + slope * (y - top), y});
        }
        crossed.strokes.push_back(zigzag);
        const PenDigit* one[] = {&crossed};
        write(files, kNotADigit, testing::writtenAnswer(one, placement(random)));
    }
    std::vector<const std::vector<const PenDigit*>*> writers;
    for (const auto& [writer, own] : byWriter) {
        writers.push_back(&own);
    }
    for (std::size_t i = 0; i < digits / 3 && !writers.empty(); ++i) {
        const std::vector<const PenDigit*>& own = *writers[random() % writers.size()];
        std::vector<const PenDigit*> ones;
        for (const PenDigit* d : own) {
            if (d->digit == 1) {
                ones.push_back(d);
            }
        }
        const PenDigit* tens = random() % 2 == 0 && !ones.empty() ? ones[random() % ones.size()]
                                                                  : own[random() % own.size()];
        const PenDigit* two[] = {tens, own[random() % own.size()]};
        write(files, kNotADigit, testing::writtenAnswer(two, placement(random)));
    }
    return out && paths ? 0 : 1;
}
