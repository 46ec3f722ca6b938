// The digit recogniser against its targets: MNIST's 10,000 test digits,
// whose writers trained nothing, read as bitmaps and as pen strokes traced
// from them, alone and in pairs; ink that is no number; the time of one
// reading; the size of the weights.
//   handwriting_bench [--quick] [MNIST_FOLDER]
// MNIST_FOLDER (default: the source tree's build/mnist) holds MNIST's test
// files as tools/recognizer/fetch_mnist.sh fetches them.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "handwriting/recognizer.h"
#include "handwriting/testing/heldout_digits.h"
#include "handwriting/testing/scribbles.h"
#include "handwriting/testing/trace.h"

namespace {

using namespace horomi::handwriting;
using Clock = std::chrono::steady_clock;

// An answer counts only when the recogniser settled on a number. An empty or unreadable reading is
// wrong here whatever its number field holds.
bool isNumber(const Answer& answer, int number) {
    return answer.reading == Reading::Number && answer.number == number;
}

// Takes counts and works out the percentage itself: 2,449 of 2,500 is 97.96 %, which prints BELOW
// against a limit of 98.0. The total must not be zero, and the verdict is only printed, not
// returned.
void report(const char* what, std::size_t right, std::size_t total, double limit) {
    const double part = 100.0 * static_cast<double>(right) / static_cast<double>(total);
    std::printf("%-44s %5zu / %5zu  %6.2f %%  (limit %.1f %%)%s\n", what, right, total, part, limit,
                part >= limit ? "" : "  BELOW");
}

// Milliseconds of each call of read, sorted.
std::vector<double> timings(const std::function<void()>& read, int times) {
    // Sorted so that callers can pick the median, a percentile or the slowest by index, which
    // needs at least one call. The first call is kept, with no warm-up left out.
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        read();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // The flag is recognised only as the first argument; the folder then moves from argv[1] to
    // argv[2].
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int folderArg = quick ? 2 : 1;
    const std::string folder = argc > folderArg ? argv[folderArg] : HOROMI_MNIST_FOLDER;
    const Recognizer recognizer;
    std::vector<testing::HeldoutDigit> digits;
    try {
        // A failure to load the digits ends the run here with status 1, before anything is
        // measured.
        digits = testing::mnistTestDigits(folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "handwriting_bench: %s\n", error.what());
        return 1;
    }
    std::printf("MNIST's test digits from %s\n", folder.c_str());
    // Divisor of the rates and modulus of the pairing below, so it must not be zero; the timing at
    // the end reads digits 0 to 2.
    const std::size_t n = digits.size();

    std::size_t bitmapRight = 0;
    std::size_t strokeRight = 0;
    std::map<std::string, int> confusions;
    for (const testing::HeldoutDigit& digit : digits) {
        // The bool adds 1 for a right reading and 0 for a wrong one.
        bitmapRight += isNumber(recognizer.readRaster(digit.image), digit.label);
        const Answer answer = recognizer.read(testing::writtenDigit(digit.image));
        if (isNumber(answer, digit.label)) {
            ++strokeRight;
        } else {
            // Keys look like "4 as 9", or "4 as ?" for an unreadable answer. The map keeps them
            // sorted, so the mistakes of one digit print together.
            const std::string read = answer.reading == Reading::Number
                                         ? std::to_string(answer.number)
                                         : (answer.reading == Reading::Empty ? "empty" : "?");
            ++confusions[std::to_string(digit.label) + " as " + read];
        }
    }
    report("single digits, bitmaps", bitmapRight, n, 99.0);
    report("single digits, traced strokes", strokeRight, n, 99.0);
    std::printf("  strokes read wrong:");
    for (const auto& [what, count] : confusions) {
        std::printf(" %s x%d;", what.c_str(), count);
    }
    std::printf("\n");

    // Every digit once as tens and once as ones, each with another partner.
    std::size_t pairBitmapRight = 0;
    std::size_t pairStrokeRight = 0;
    const std::size_t pairs = quick ? n / 4 : n;
    for (std::size_t i = 0; i < pairs; ++i) {
        const testing::HeldoutDigit& tens = digits[i];
        // Index 0 is paired with 13, 1 with 20, and so on, wrapping at n. As 7 shares no factor
        // with 10,000, a full run uses each digit once as ones, and no digit meets itself. A quick
        // run takes only the first quarter as tens.
        const testing::HeldoutDigit& ones = digits[(i * 7 + 13) % n];
        // A leading zero vanishes: labels 0 and 7 expect the number 7.
        const int number = tens.label * 10 + ones.label;
        pairBitmapRight +=
            isNumber(recognizer.readRaster(testing::sideBySide(tens.image, ones.image, 3)), number);
        pairStrokeRight +=
            isNumber(recognizer.read(testing::writtenPair(tens.image, ones.image)), number);
    }
    report("two-digit answers, bitmaps", pairBitmapRight, pairs, 98.0);
    std::size_t touchingRight = 0;
    // The same pairs as above, so that this rate differs from the spaced one only by the gap of -1
    // instead of 3.
    for (std::size_t i = 0; i < pairs; ++i) {
        const testing::HeldoutDigit& tens = digits[i];
        const testing::HeldoutDigit& ones = digits[(i * 7 + 13) % n];
        touchingRight +=
            isNumber(recognizer.readRaster(testing::sideBySide(tens.image, ones.image, -1)),
                     tens.label * 10 + ones.label);
    }
    std::printf("%-44s %5zu / %5zu  %6.2f %%  (no limit)\n", "two-digit answers, bitmaps touching",
                touchingRight, pairs,
                100.0 * static_cast<double>(touchingRight) / static_cast<double>(pairs));
    report("two-digit answers, traced strokes", pairStrokeRight, pairs, 98.0);

    const int perKind = quick ? 50 : 300;
    const std::vector<std::string_view> kinds = testing::scribbleKinds();
    const std::vector<testing::Scribble> scribbles =
        testing::scribbles(20261219, perKind * static_cast<int>(kinds.size()));
    std::map<std::string_view, int> unreadable;
    std::size_t rejected = 0;
    for (const testing::Scribble& scribble : scribbles) {
        // Reading a number into a scribble is a miss, and so is calling it empty.
        const bool ok = recognizer.read(scribble.ink).reading == Reading::Unreadable;
        unreadable[scribble.kind] += ok;
        rejected += ok;
    }
    report("scribbles read as unreadable", rejected, scribbles.size(), 90.0);
    // Walks the list of kinds, not the map, to keep its order. The precision passes the length,
    // since a string_view need not end in a null.
    for (const std::string_view kind : kinds) {
        std::printf("  %-20.*s %4d / %d\n", static_cast<int>(kind.size()), kind.data(),
                    unreadable[kind], perKind);
    }

    // Both inks are made before the clock starts, so tracing the strokes is not timed.
    const Ink one = testing::writtenDigit(digits[0].image);
    const Ink two = testing::writtenPair(digits[1].image, digits[2].image);
    for (const auto& [what, ink] : {std::pair<const char*, const Ink*>{"one digit", &one},
                                    std::pair<const char*, const Ink*>{"two digits", &two}}) {
        // With 500 sorted times the median is entry 250 and the 95th percentile entry 475.
        const std::vector<double> ms = timings([&] { (void)recognizer.read(*ink); }, 500);
        std::printf("read of %-10s median %.3f ms, 95th percentile %.3f ms, slowest %.3f ms\n",
                    what, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    }

    const std::span<const std::byte> model = embeddedModel();
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(model.size())));
    // Goes in as the buffer's capacity, which compressBound makes large enough for the worst case,
    // and comes back as the length compress2 wrote.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(model.data()),
              static_cast<uLong>(model.size()), 9);
    // gzip adds a 10-byte header and an 8-byte trailer to zlib's deflate
    // stream, which has a 2-byte header and 4-byte trailer of its own.
    std::printf("weights: %zu bytes, %lu bytes gzip (limit 102400)\n", model.size(),
                static_cast<unsigned long>(packedSize) + 12);
    // Reached with rates below their limits too: the exit status tells only that the measurements
    // ran.
    return 0;
}
