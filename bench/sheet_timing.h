#pragma once

// What the benchmarks share about drawing sheets: the problem list they
// print, the page geometry the real printer derives from its settings, and
// the timing of one sheet after another through a printer.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <QPageLayout>
#include <QPrinter>
#include <QRect>

#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/pdf_writer.h"
#include "printing/print_worksheets.h"
#include "problems/problem_families.h"
#include "problems/problem_list.h"
#include "problems/random_source.h"
#include "problems/shuffle.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi::bench {

using SteadyClock = std::chrono::steady_clock;

inline double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The value below which a share q of the values lie (nearest rank).
inline double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// Every family once, shuffled from a fixed seed: the same sheets each run.
inline void fillBenchProblems(ProblemList& list) {
    list.clearProblems();
    for (const ProblemFamily& family : kProblemFamilies) {
        family.run(list);
    }
    ScriptedSeeds seeds({12345});
    RandomSource random(seeds);
    random.reseed();
    shuffleProblems(list, random);
}

// Keeps the size of every document and the bytes of the last one.
class KeepingSink final : public PdfJobSink {
public:
    void write(std::span<const std::byte> pdf) override {
        sizes.push_back(static_cast<double>(pdf.size()));
        last.assign(pdf.begin(), pdf.end());
    }
    std::vector<double> sizes;
    std::vector<std::byte> last;
};

// Times each job from beginDoc until endDoc has returned.
class TimingPrinter final : public ForwardingPrinter {
public:
    using ForwardingPrinter::ForwardingPrinter;
    void beginDoc() override {
        m_start = SteadyClock::now();
        ForwardingPrinter::beginDoc();
    }
    void endDoc() override {
        ForwardingPrinter::endDoc();
        seconds.push_back(secondsSince(m_start));
    }
    std::vector<double> seconds;

private:
    SteadyClock::time_point m_start;
};

struct SheetTimes {
    double medianMs = 0;
    double p90Ms = 0;
};

// Prints `sheets` one-sheet jobs of rows x columns problems from the list
// through `inner`, after a warm-up of ten, and returns the time per job.
inline SheetTimes timeSheets(Printer& inner, const GlyphSet& glyphs, const ProblemList& list,
                             std::int32_t rows, std::int32_t columns, int sheets) {
    TimingPrinter printer(inner);
    const SheetSettings settings{rows, columns, 1};
    for (int warmUp = 0; warmUp < 10; ++warmUp) {
        printWorksheets(printer, glyphs, list, settings);
    }
    printer.seconds.clear();
    for (int sheet = 0; sheet < sheets; ++sheet) {
        printer.beginCommand(1);
        printWorksheets(printer, glyphs, list, settings);
    }
    return {quantile(printer.seconds, 0.5) * 1e3, quantile(printer.seconds, 0.9) * 1e3};
}

}  // namespace horomi::bench
