// The digit recogniser against its targets, in one table: MNIST's 10,000
// test digits, whose writers trained nothing, as bitmaps and as pen strokes
// traced from them; real pen digits of writers left out of training in
// turn (each read by the network trained without them), alone and as the
// answers 10..20 by the gap between the digits, written into the practice
// view's own answer areas; whole 20-problem sheets solved all right; wrong
// answers read as the right one; the forms first-graders write; ink that is
// no number; the time of one reading; the size of the weights.
//   handwriting_bench [--quick] [MNIST_FOLDER]
// MNIST_FOLDER (default: the source tree's build/mnist) holds MNIST's test
// files as tools/recognizer/fetch_mnist.sh fetches them. --quick reads a
// quarter as much.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "api/papers.h"
#include "api/practice_sheet.h"
#include "api/workbook.h"
#include "commands/testing/button_lookup.h"
#include "handwriting/recognizer.h"
#include "handwriting/testing/forms.h"
#include "handwriting/testing/heldout_digits.h"
#include "handwriting/testing/pen_digits.h"
#include "handwriting/testing/pen_trials.h"
#include "handwriting/testing/scribbles.h"
#include "handwriting/testing/trace.h"
#include "printing/glyph_set.h"
#include "problems/splitmix64_seeds.h"

namespace {

using namespace horomi;
using namespace horomi::handwriting;
using testing::Tally;
using Stopwatch = std::chrono::steady_clock;

// The networks trained with a tenth of the pen writers left out each, as
// tools/recognizer/train.sh makes them.
struct Fold {
    // Half-open range of writers: firstWriter is left out of training, endWriter is the first one
    // past them. With 10 and 20 the network has not seen writers 10 to 19, so loops run while
    // writer < endWriter.
    int firstWriter;
    int endWriter;
    Recognizer recognizer;
};

// Reads through istreambuf_iterator because it hands over each byte as it stands; istream_iterator
// would skip bytes that look like white space and so damage a binary file. A file that cannot be
// opened throws.
std::vector<std::byte> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::byte> bytes;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        bytes.push_back(static_cast<std::byte>(*it));
    }
    return bytes;
}

// Loads four networks, for writers 0-9, 10-19, 20-29 and 30-39. A missing file throws out of
// fileBytes, so the result is either complete or not returned at all.
std::vector<Fold> folds() {
    std::vector<Fold> out;
    for (int first = 0; first < 40; first += 10) {
        char name[64];
        // The file name holds the last writer, inclusive, while Fold keeps the end, exclusive:
        // first = 10 gives "/writers-10-19" but endWriter 20.
        std::snprintf(name, sizeof name, "/writers-%02d-%02d", first, first + 9);
        const std::string path = HOROMI_FOLDS_FOLDER + std::string(name);
        out.push_back(
            {first, first + 10, Recognizer(fileBytes(path + ".hrd"), fileBytes(path + ".hrp"))});
    }
    return out;
}

// The reading has to be a number before its value counts, so an answer found unreadable is a miss
// whatever its number field holds.
bool isNumber(const Answer& answer, int number) {
    return answer.reading == Reading::Number && answer.number == number;
}

void row(const std::string& what, const Tally& tally, const char* target) {
    std::printf("| %-52s | %6zu / %6zu | %7.2f %% | %-14s |\n", what.c_str(), tally.right,
                tally.total, tally.percent(), target);
}

// A table line with free text where row() puts its counts and percentage; the target column stays
// blank.
void note(const std::string& what, const std::string& figure) {
    std::printf("| %-52s | %-36s | %-14s |\n", what.c_str(), figure.c_str(), "");
}

// Milliseconds of each call of read, sorted.
std::vector<double> timings(const std::function<void()>& read, int times) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const Stopwatch::time_point start = Stopwatch::now();
        read();
        // The clock is read before push_back runs, so growing the vector is not part of the
        // measured time.
        ms.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

// The answer areas of one sheet of each practice button, on A4.
std::vector<testing::AreaSize> practiceAreas(Workbook& workbook) {
    std::vector<testing::AreaSize> sizes;
    for (const char* button : {"BitBtn4", "BitBtn9", "BitBtn13", "BitBtn17", "BitBtn21"}) {
        const PracticePress press =
            pressForPractice(workbook, buttonIndex(button), "1", kDefaultPaper);
        // A reference into press, which lives until the end of this pass; the two sizes are copied
        // out before then. at() throws if a press gives no sheet or no problem.
        const Rect& area = press.sheets.at(0).problems.at(0).answerArea;
        sizes.push_back({static_cast<float>(area.width()), static_cast<float>(area.height())});
    }
    return sizes;
}

// Counts equal texts and lists the most frequent first. For "3 as 8", "1 as 7", "3 as 8" the
// result is "3 as 8 x2, 1 as 7 x1". Fewer than count different texts are simply all listed, and no
// misses at all give "none".
std::string topMisses(const std::vector<std::string>& misses, std::size_t count) {
    std::map<std::string, int> counts;
    for (const std::string& miss : misses) {
        ++counts[miss];
    }
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [what, n] : counts) {
        // The count is stored negated so that the plain ascending sort puts the largest first and
        // equal counts in alphabetical order; the sign is turned back when the text is built.
        sorted.emplace_back(-n, what);
    }
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (std::size_t i = 0; i < sorted.size() && i < count; ++i) {
        out += (i ? ", " : "") + sorted[i].second + " x" + std::to_string(-sorted[i].first);
    }
    return out.empty() ? "none" : out;
}

}  // namespace

int main(int argc, char** argv) {
    // The option is recognised as the first argument alone; the folder is then looked for in
    // argv[2] instead of argv[1].
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int folderArg = quick ? 2 : 1;
    const std::string folder = argc > folderArg ? argv[folderArg] : HOROMI_MNIST_FOLDER;
    const Recognizer recognizer;
    std::vector<testing::HeldoutDigit> digits;
    std::vector<Fold> trained;
    // Both loads come before the first table line, so a missing file ends the run with a message
    // and status 1 instead of half a table.
    try {
        digits = testing::mnistTestDigits(folder);
        trained = folds();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "handwriting_bench: %s\n", error.what());
        return 1;
    }
    const std::size_t n = quick ? digits.size() / 4 : digits.size();
    std::printf("| %-52s | %-15s | %9s | %-14s |\n", "read right", "answers", "", "target");
    // Each run of dashes is two longer than its column's text, for the blanks on both sides: 52 +
    // 2 = 54, 15 + 2 = 17.
    std::printf("|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(17, '-').c_str(),
                std::string(11, '-').c_str(), std::string(16, '-').c_str());

    // MNIST's test digits, alone and in pairs of two writers.
    Tally bitmaps;
    Tally strokes;
    Tally bitmapPairs;
    Tally strokePairs;
    for (std::size_t i = 0; i < n; ++i) {
        const testing::HeldoutDigit& digit = digits[i];
        bitmaps.add(isNumber(recognizer.readRaster(digit.image), digit.label));
        strokes.add(
            isNumber(recognizer.read(testing::writtenDigit(digit.image), testing::kLargestInArea),
                     digit.label));
        // Picks the ones digit by a stride through the whole set, also when n is a quarter: i = 0
        // takes digit 13, i = 1 takes digit 20. With 10,000 digits a full run uses each one once
        // as partner, as 7 shares no factor with 10,000, and none meets itself, as 6i + 13 is odd.
        const testing::HeldoutDigit& ones = digits[(i * 7 + 13) % digits.size()];
        // A leading zero drops out of the expected number: labels 0 and 7 must read as 7. Pairs
        // reach 99, so the reads below are not given kLargestInArea as the single digits are.
        const int number = digit.label * 10 + ones.label;
        bitmapPairs.add(isNumber(
            recognizer.readRaster(testing::sideBySide(digit.image, ones.image, 3)), number));
        strokePairs.add(
            isNumber(recognizer.read(testing::writtenPair(digit.image, ones.image)), number));
    }
    row("MNIST test digits, bitmaps", bitmaps, ">= 99 %");
    row("MNIST test digits, traced into strokes", strokes, ">= 98 %");
    row("MNIST pairs of two writers, bitmaps", bitmapPairs, ">= 98 %");
    row("MNIST pairs of two writers, traced", strokePairs, ">= 97 %");

    // Real pen digits, each fold's writers read by the network trained
    // without them, in the practice view's areas.
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(20270104);
    Workbook workbook(seeds, glyphs);
    const std::vector<testing::AreaSize> areas = practiceAreas(workbook);
    testing::PenTrials pen;
    for (const Fold& fold : trained) {
        // The seed is 7, 17, 27 or 37, so the folds do not repeat one another's random draws.
        const testing::PenTrials part = testing::penTrials(
            fold.recognizer, fold.firstWriter, fold.endWriter, areas, quick ? 2 : 10,
            quick ? 4 : 20, 7 + static_cast<std::uint32_t>(fold.firstWriter));
        // Counts are added up, not percentages averaged, so a fold weighs as much as the trials it
        // made.
        pen.singles.right += part.singles.right;
        pen.singles.total += part.singles.total;
        pen.pairs.right += part.pairs.right;
        pen.pairs.total += part.pairs.total;
        for (std::size_t b = 0; b < pen.pairsByGap.size(); ++b) {
            pen.pairsByGap[b].right += part.pairsByGap[b].right;
            pen.pairsByGap[b].total += part.pairsByGap[b].total;
        }
        pen.misread.insert(pen.misread.end(), part.misread.begin(), part.misread.end());
    }
    row("pen digits 0-9, 40 writers held out in turn", pen.singles, ">= 99.5 %");
    row("pen answers 10-20, held out in turn", pen.pairs, ">= 99 %");
    const char* bands[] = {"  overlapping by up to a tenth of a digit",
                           "  touching (gap under 0.1)", "  close (gap 0.1-0.4)",
                           "  apart (gap 0.4-1)"};
    // The loop runs to the size of pairsByGap, so bands must have a name for each entry, in the
    // same order. Change the two together.
    for (std::size_t b = 0; b < pen.pairsByGap.size(); ++b) {
        row(bands[b], pen.pairsByGap[b], ">= 99 %");
    }
    note("  commonest misses", topMisses(pen.misread, 4));

    // Whole sheets of 混合 20問, each solved all right in one held-out
    // writer's digits; and each problem answered wrong, a little off.
    Tally sheets;
    Tally wrongAsRight;
    // This one generator feeds the sheets, the wrong answers and then the first-grade forms. An
    // added or removed draw, or --quick, shifts everything drawn after it, so figures compare only
    // between runs that draw alike.
    std::mt19937 random(20270104);
    const std::size_t mixed20 = buttonIndex("BitBtn25");
    for (const Fold& fold : trained) {
        for (int writer = fold.firstWriter; writer < fold.endWriter; ++writer) {
            for (int s = 0; s < (quick ? 2 : 10); ++s) {
                // A copy, because the press it comes from is a temporary that ends with this
                // statement; a reference would dangle.
                const PracticeSheet sheet =
                    pressForPractice(workbook, mixed20, "1", kDefaultPaper).sheets.at(0);
                bool allRight = true;
                for (const PracticeProblem& problem : sheet.problems) {
                    // The right and the wrong answer share this placement, so both are written
                    // with the same layout in the area.
                    const testing::AnswerPlacement placement = testing::randomPlacement(
                        random, static_cast<float>(problem.answerArea.width()),
                        static_cast<float>(problem.answerArea.height()));
                    // &= does not short-circuit: after a miss the remaining problems are still
                    // written and read, which keeps the random sequence independent of what the
                    // recogniser answers.
                    allRight &=
                        isNumber(fold.recognizer.read(
                                     testing::penNumber(writer, problem.answer, placement, random),
                                     testing::kLargestInArea),
                                 problem.answer);
                    const int offs[] = {-2, -1, 1, 2, 10, -10};
                    const int wrong = problem.answer + offs[random() % std::size(offs)];
                    // Offsets that leave the range are skipped, not redrawn: answer 1 with offset
                    // -2 gives -1 and adds nothing. The total can therefore be smaller than the
                    // number of problems.
                    if (wrong >= 0 && wrong <= testing::kLargestInArea) {
                        // Success here means not being taken for the right answer; a wrong number
                        // misread as another wrong one, or found unreadable, also counts as
                        // success.
                        wrongAsRight.add(
                            !isNumber(fold.recognizer.read(
                                          testing::penNumber(writer, wrong, placement, random),
                                          testing::kLargestInArea),
                                      problem.answer));
                    }
                }
                sheets.add(allRight);
            }
        }
    }
    // One entry per sheet, not per answer, hence the lower target: if misses were independent,
    // 99.5 % per answer would give 0.995 to the 20th power, about 90 % of sheets.
    row("20-problem sheets all right: はなまる", sheets, ">= 90 %");
    row("wrong answers (off by 1, 2, 10) not read as right", wrongAsRight, "> 99.9 %");

    // The forms first-graders write, by the network compiled in, slanted,
    // large and small.
    Tally forms;
    std::vector<std::string> formMisses;
    for (const testing::DigitForm& form : testing::digitForms()) {
        const testing::PenDigit digit{form.digit, 0, form.strokes};
        const testing::PenDigit* one[] = {&digit};
        for (int i = 0; i < (quick ? 10 : 40); ++i) {
            // Takes the areas in turn: with five of them, 40 trials give each area 8, and the 10
            // of a quick run give each 2.
            const testing::AreaSize size = areas[static_cast<std::size_t>(i) % areas.size()];
            testing::AnswerPlacement placement =
                testing::randomPlacement(random, size.width, size.height);
            // Replaces the slant that randomPlacement chose; 0.26 radians is about 15 degrees, the
            // limit named in the table row. The wobble below scales with the height, up to a
            // hundredth of it.
            placement.slant = testing::uniform(random, -0.26f, 0.26f);
            placement.wobble = testing::uniform(random, 0.0f, 0.01f) * placement.height;
            const Answer answer =
                recognizer.read(testing::writtenAnswer(one, placement), testing::kLargestInArea);
            forms.add(isNumber(answer, form.digit));
            if (!isNumber(answer, form.digit)) {
                formMisses.push_back(std::string(form.name) + " as " + testing::readAs(answer));
            }
        }
    }
    row("first-grade forms, slanted up to 15 degrees, shaky", forms, ">= 97 %");
    note("  misses", topMisses(formMisses, 3));

    const int perKind = quick ? 50 : 300;
    const std::vector<std::string_view> kinds = testing::scribbleKinds();
    // Asks for the total over all kinds; the "of %d each" printed later relies on scribbles()
    // sharing it out evenly.
    const std::vector<testing::Scribble> scribbles =
        testing::scribbles(20261219, perKind * static_cast<int>(kinds.size()));
    Tally unreadable;
    std::map<std::string_view, int> byKind;
    // Scribbles are the slowest ink to read: every way of parting their
    // strokes is tried.
    std::vector<double> scribbleMs;
    for (const testing::Scribble& scribble : scribbles) {
        const Stopwatch::time_point start = Stopwatch::now();
        const bool ok =
            recognizer.read(scribble.ink, testing::kLargestInArea).reading == Reading::Unreadable;
        scribbleMs.push_back(
            std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
        unreadable.add(ok);
        // Adds 1 for an unreadable scribble and 0 otherwise. The keys are views that own no text,
        // so the texts behind them must outlive the map.
        byKind[scribble.kind] += ok;
    }
    std::sort(scribbleMs.begin(), scribbleMs.end());
    row("scribbles, crossings-out and taps unreadable", unreadable, ">= 90 %");
    std::string kindFigures;
    for (const std::string_view kind : kinds) {
        kindFigures += std::string(kind) + " " + std::to_string(byKind[kind]) + "; ";
    }
    std::printf("  of %d each: %s\n", perKind, kindFigures.c_str());

    // A generator of its own, so the timed ink does not depend on how many draws the sections
    // above made.
    std::mt19937 timingRandom(3);
    const testing::AreaSize area = areas.front();
    const Ink one = testing::penNumber(
        3, 7, testing::randomPlacement(timingRandom, area.width, area.height), timingRandom);
    const Ink two = testing::penNumber(
        3, 18, testing::randomPlacement(timingRandom, area.width, area.height), timingRandom);
    for (const auto& [what, ink] : {std::pair<const char*, const Ink*>{"one digit", &one},
                                    std::pair<const char*, const Ink*>{"two digits", &two}}) {
        // An ordinary variable for the lambda to capture, since not every C++20 compiler accepts
        // capturing a structured binding such as ink.
        const Ink* read = ink;
        const std::vector<double> ms =
            timings([&] { (void)recognizer.read(*read, testing::kLargestInArea); }, 300);
        // The times are sorted, so the middle entry is the median (index 150 of 300) and the last
        // the slowest.
        std::printf("read of %-10s median %.3f ms, slowest %.3f ms\n", what, ms[ms.size() / 2],
                    ms.back());
    }
    // Here each time belongs to a different scribble read once, whereas the two lines above repeat
    // one piece of ink 300 times.
    std::printf("read of %-10s median %.3f ms, slowest %.3f ms\n", "a scribble",
                scribbleMs[scribbleMs.size() / 2], scribbleMs.back());

    // gzip adds a 10-byte header and an 8-byte trailer to zlib's deflate
    // stream, which has a 2-byte header and 4-byte trailer of its own.
    const auto gzipSize = [](std::span<const std::byte> bytes) {
        // compressBound gives the worst-case length, so compress2 has room even for bytes that do
        // not shrink. size goes in as the capacity and comes back as the length written.
        std::vector<unsigned char> packed(compressBound(static_cast<uLong>(bytes.size())));
        uLongf size = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), 9);
        // 18 bytes of gzip framing take the place of zlib's 6, a difference of 12: a zlib result
        // of 1000 bytes counts as 1012.
        return static_cast<unsigned long>(size) + 12;
    };
    const unsigned long ink = gzipSize(embeddedModel());
    const unsigned long path = gzipSize(embeddedPathModel());
    std::printf(
        "weights: ink network %zu bytes (%lu gzip), path network %zu bytes (%lu gzip); "
        "%lu bytes gzip in all (limit 204800)\n",
        embeddedModel().size(), ink, embeddedPathModel().size(), path, ink + path);
    // The status is 0 whatever the figures are: targets and the size limit are printed, not
    // enforced, so a caller has to read the table.
    return 0;
}
