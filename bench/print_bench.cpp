// The real printer against the least a client of the print server can do.
//
//   print_bench [SHEETS] [RENDER_SHEETS] [ROUNDS]
//
// CUPS_SERVER names a private print server (scripts/bench-print.sh starts
// one) whose default queue horomi-test is disabled, so that jobs are only
// queued and no backend run is timed. Printed, in order:
//  - the time to draw one sheet of 20 and of 80 problems into a PDF in
//    memory (median and p90 over RENDER_SHEETS, 500), and the bytes of
//    such a job;
//  - ours: one press of the mixed "80" button with the sheet count at
//    SHEETS (100), through QtPrinter in one run as the window makes it (the
//    run on a thread of its own behind a ProgressPrinter), from beginRun
//    until endRun has returned with every sheet accepted by the server;
//  - the floor: one 80-problem job of ours submitted SHEETS times by a bare
//    libcups loop on one connection;
// each way ROUNDS (5) times, alternating, the jobs purged before each; the
// best run of each counts, and their ratio. Last, one more press with the
// drawing thread's phases timed.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QGuiApplication>

#include "bench/bare_cups.h"
#include "bench/sheet_timing.h"
#include "commands/command_table.h"
#include "commands/worksheets.h"
#include "platform/page_geometry.h"
#include "platform/qt_printer.h"
#include "platform/system_clock.h"
#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_printer.h"
#include "printing/progress_printer.h"
#include "problems/problem_list.h"
#include "problems/random_source.h"

namespace horomi {
namespace {

const Command& buttonCommand(std::string_view name) {
    for (const ButtonRow& row : kButtons) {
        if (row.name == name) {
            return row.command;
        }
    }
    throw std::runtime_error("no button " + std::string(name));
}

// Where the time of a press goes on the drawing thread, from the start of
// the run: until the page is first asked for (the run's own start and the
// first mixed sheet assembled), finding where the jobs go (the print
// server's default queue, asked once a run), until the first sheet begins,
// drawing the sheets, handing each finished document to the submitter
// (writing it, then waiting while the one before is still being sent),
// between the sheets (assembling the next mixed sheet), waiting for the last
// job at the end of the command, and ending the run.
struct Phases {
    double untilPageAsked = 0;
    double findingQueue = 0;
    double untilFirstSheet = 0;
    double drawing = 0;
    double handingOver = 0;
    double betweenSheets = 0;
    double lastJob = 0;
    double endingRun = 0;
};

class PhasePrinter final : public ForwardingPrinter {
public:
    PhasePrinter(Printer& inner, bench::SteadyClock::time_point start)
        : ForwardingPrinter(inner), m_last(start) {}

    std::int32_t pageHeight() override {
        if (m_pageAsked) {
            return ForwardingPrinter::pageHeight();
        }
        m_pageAsked = true;
        lap(phases.untilPageAsked);
        const std::int32_t height = ForwardingPrinter::pageHeight();
        lap(phases.findingQueue);
        return height;
    }
    void beginDoc() override {
        lap(m_sheets == 0 ? phases.untilFirstSheet : phases.betweenSheets);
        ForwardingPrinter::beginDoc();
    }
    void endDoc() override {
        lap(phases.drawing);
        ForwardingPrinter::endDoc();
        lap(phases.handingOver);
        ++m_sheets;
    }
    void endCommand() override {
        lap(phases.betweenSheets);
        ForwardingPrinter::endCommand();
        lap(phases.lastJob);
    }
    void endRun() { lap(phases.endingRun); }

    Phases phases;

private:
    void lap(double& phase) {
        const auto now = bench::SteadyClock::now();
        phase += std::chrono::duration<double>(now - m_last).count();
        m_last = now;
    }

    bench::SteadyClock::time_point m_last;
    int m_sheets = 0;
    bool m_pageAsked = false;
};

// One press as the window makes it: the run begun on the caller's thread,
// the command and endRun on a worker. Returns the seconds until endRun has
// returned; throws unless every sheet was accepted. With `phases`, they
// are timed too (which costs a little).
double press(QtPrinter& printer, Worksheets& worksheets, const Command& command,
             std::int32_t sheets, Phases* phases = nullptr) {
    RunProgress progress;
    std::exception_ptr failure;
    const auto start = bench::SteadyClock::now();
    std::optional<PhasePrinter> timed;
    if (phases != nullptr) {
        timed.emplace(printer, start);
    }
    printer.beginRun(progress);
    std::thread worker([&] {
        ProgressPrinter run(timed ? static_cast<Printer&>(*timed) : printer, progress);
        try {
            worksheets.run(command, sheets, run);
        } catch (...) {
            failure = std::current_exception();
        }
        printer.endRun();
        if (timed) {
            timed->endRun();
        }
    });
    worker.join();
    const double seconds = bench::secondsSince(start);
    if (timed) {
        *phases = timed->phases;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    const auto accepted = static_cast<std::int32_t>(printer.acceptedJobIds().size());
    if (accepted != sheets || progress.done.load() != sheets) {
        throw std::runtime_error("the press ended with " + std::to_string(accepted) + " of " +
                                 std::to_string(sheets) + " jobs accepted");
    }
    return seconds;
}

// Draws sheets of 20 and of 80 problems into memory on the real printer's
// page and prints their times and sizes; returns the last 80-problem job.
std::vector<std::byte> timeRendering(QtPrinter& printer, const GlyphSet& glyphs,
                                     const PdfPictureSet& pictures, const ProblemList& list,
                                     int renderSheets) {
    const PdfPageGeometry geometry = pdfPageGeometry(printer.settings());
    std::printf("page: %.0f x %.0f pt at %d dpi, printable %d x %d device pixels\n",
                geometry.paperWidth, geometry.paperHeight, geometry.resolution,
                geometry.printableArea.width(), geometry.printableArea.height());
    bench::KeepingSink sink;
    PdfPrinter pdf(geometry, pictures, sink);
    for (const auto& [rows, columns] : {std::pair{10, 2}, std::pair{20, 4}}) {
        sink.sizes.clear();
        const bench::SheetTimes times =
            bench::timeSheets(pdf, glyphs, list, rows, columns, renderSheets);
        std::printf("render %2d problems: median %.3f ms, p90 %.3f ms; %.0f bytes/job\n",
                    rows * columns, times.medianMs, times.p90Ms, bench::quantile(sink.sizes, 0.5));
    }
    return sink.last;
}

// Ours against the floor, `rounds` times each, alternating; prints the best
// of each and their ratio.
void comparePresses(QtPrinter& printer, Worksheets& worksheets, const Command& command,
                    const std::vector<std::byte>& job80, int sheets, int rounds) {
    // Warm up the server, the connection code and the caches.
    bench::purgeJobs();
    press(printer, worksheets, command, 3);
    bench::bareLoop(job80, 3);

    double ours = 1e9;
    double floor = 1e9;
    for (int round = 1; round <= rounds; ++round) {
        bench::purgeJobs();
        const double o = press(printer, worksheets, command, sheets);
        bench::purgeJobs();
        const double f = bench::bareLoop(job80, sheets);
        std::printf("round %d: ours %.3f s, floor %.3f s\n", round, o, f);
        ours = std::min(ours, o);
        floor = std::min(floor, f);
    }
    bench::purgeJobs();
    std::printf("ours:  %d sheets of 80 problems pressed and accepted in %.3f s (%.2f ms/sheet)\n",
                sheets, ours, ours * 1e3 / sheets);
    std::printf("floor: %d submissions of %zu bytes in %.3f s (%.2f ms/job)\n", sheets,
                job80.size(), floor, floor * 1e3 / sheets);
    std::printf("ratio ours / floor: %.2f\n", ours / floor);
}

// Once more with the drawing thread's phases timed, not counted above.
void timedPress(QtPrinter& printer, Worksheets& worksheets, const Command& command, int sheets) {
    Phases phases;
    const double timed = press(printer, worksheets, command, sheets, &phases);
    bench::purgeJobs();
    std::printf(
        "a timed press, %.3f s: until the page is asked %.1f ms, finding the queue "
        "%.1f ms, until the first sheet %.1f ms, drawing %.1f ms, handing over "
        "%.1f ms, between sheets %.1f ms, last job %.1f ms, ending the run %.1f ms\n",
        timed, phases.untilPageAsked * 1e3, phases.findingQueue * 1e3, phases.untilFirstSheet * 1e3,
        phases.drawing * 1e3, phases.handingOver * 1e3, phases.betweenSheets * 1e3,
        phases.lastJob * 1e3, phases.endingRun * 1e3);
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int sheets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int renderSheets = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    try {
        horomi::ProblemList list;
        horomi::bench::fillBenchProblems(list);
        const horomi::GlyphSet glyphs;
        const horomi::PdfPictureSet pictures(glyphs);
        horomi::QtPrinter printer(pictures);
        // The pictures are encoded once a program run, before any press.
        printer.awaitStartup();
        // The page the real printer's jobs have, drawn by the same writer
        // into memory.
        const std::vector<std::byte> job80 =
            horomi::timeRendering(printer, glyphs, pictures, list, renderSheets);

        const horomi::Command& mixed80 = horomi::buttonCommand("BitBtn29");
        horomi::SystemClock clock;
        horomi::RandomSource random(clock);
        random.reseedFromClock();
        horomi::Worksheets worksheets(random, glyphs);
        horomi::comparePresses(printer, worksheets, mixed80, job80, sheets, rounds);
        horomi::timedPress(printer, worksheets, mixed80, sheets);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "print_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
