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
//  - per sheet, four ways of sending presses of the mixed "80" button, each
//    timed from the run's start until every sheet was accepted:
//     window: through PdfJobPrinter in one run as the window makes it (the run
//       on a thread of its own behind a CancellablePrinter);
//     sender thread: the same sheets drawn by a PdfWriter into a QueueSender,
//       which sends each on a thread of its own while the next is drawn;
//     press thread: drawn and sent one after the other on the run's thread,
//       straight into a CupsJobSubmitter;
//     floor: one 80-problem job of ours submitted by a bare libcups loop on
//       one connection, nothing drawn;
//    each way a press of SHEETS (100) and of a fifth of that, so that the
//    slope (the time a further sheet costs) leaves out what a press pays
//    once (finding the queue, connecting). ROUNDS (15) rounds, the ways in
//    a different order each round, the jobs purged and the server left to
//    settle before each press. Printed: the median of the rounds, with
//    their range, and the median of each round's ratio to the floor.
// Last, one more press with the drawing thread's phases timed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
#include "platform/counter_seeds.h"
#include "platform/cups/job_submitter.h"
#include "platform/page_geometry.h"
#include "platform/pdf_job_printer.h"
#include "platform/queue_sender.h"
#include "printing/cancellable_printer.h"
#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_writer.h"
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
double press(PdfJobPrinter& printer, Worksheets& worksheets, const Command& command,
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
        CancellablePrinter run(timed ? static_cast<Printer&>(*timed) : printer, progress);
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
std::vector<std::byte> timeRendering(PdfJobPrinter& printer, const GlyphSet& glyphs,
                                     const PdfPictureSet& pictures, const ProblemList& list,
                                     int renderSheets) {
    const PdfPageGeometry geometry = pdfPageGeometry(printer.settings());
    std::printf("page: %.0f x %.0f pt at %d dpi, printable %d x %d device pixels\n",
                geometry.paperWidth, geometry.paperHeight, geometry.resolution,
                geometry.printableArea.width(), geometry.printableArea.height());
    bench::KeepingSink sink;
    PdfWriter pdf(geometry, pictures, sink);
    for (const auto& [rows, columns] : {std::pair{10, 2}, std::pair{20, 4}}) {
        sink.sizes.clear();
        const bench::SheetTimes times =
            bench::timeSheets(pdf, glyphs, list, rows, columns, renderSheets);
        std::printf("render %2d problems: median %.3f ms, p90 %.3f ms; %.0f bytes/job\n",
                    rows * columns, times.medianMs, times.p90Ms, bench::quantile(sink.sizes, 0.5));
    }
    return sink.last;
}

// Hands each document to the submitter on the drawing thread itself.
class SubmittingSink final : public PdfJobSink {
public:
    explicit SubmittingSink(CupsJobSubmitter& submitter) : m_submitter(&submitter) {}
    void write(std::span<const std::byte> pdf) override {
        if (m_submitter->submit(pdf) > 0) {
            ++accepted;
        }
    }
    int accepted = 0;

private:
    CupsJobSubmitter* m_submitter;
};

// A press drawn by a PdfWriter on a run's thread, sent by a QueueSender's
// thread or by the run's thread itself. Returns its seconds; throws unless
// every sheet was accepted.
double pipelinePress(const PdfPageGeometry& geometry, const PdfPictureSet& pictures,
                     Worksheets& worksheets, const Command& command, std::int32_t sheets,
                     bool senderThread) {
    RunProgress progress;
    std::atomic<int> accepted{0};
    std::exception_ptr failure;
    const auto start = bench::SteadyClock::now();
    std::thread worker([&] {
        try {
            if (senderThread) {
                QueueSender sink(
                    [&] {
                        return std::make_unique<CupsJobSubmitter>(bench::kBenchQueue,
                                                                  progress.cancelRequested);
                    },
                    {[&](int) { ++accepted; }, {}});
                PdfWriter pdf(geometry, pictures, sink);
                CancellablePrinter run(pdf, progress);
                worksheets.run(command, sheets, run);
                sink.finish();
            } else {
                CupsJobSubmitter submitter(bench::kBenchQueue, progress.cancelRequested);
                SubmittingSink sink(submitter);
                PdfWriter pdf(geometry, pictures, sink);
                CancellablePrinter run(pdf, progress);
                worksheets.run(command, sheets, run);
                accepted = sink.accepted;
            }
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    const double seconds = bench::secondsSince(start);
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (accepted.load() != sheets) {
        throw std::runtime_error("the press ended with " + std::to_string(accepted.load()) +
                                 " of " + std::to_string(sheets) + " jobs accepted");
    }
    return seconds;
}

// The server purges jobs in the background: each press starts on a settled
// server with an empty queue.
void settle() {
    bench::purgeJobs();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

double median(std::vector<double> values) { return bench::quantile(std::move(values), 0.5); }

// The ways against the floor, `rounds` rounds; prints the median slope of
// each and its ratio to the floor's.
void comparePresses(PdfJobPrinter& printer, Worksheets& worksheets, const Command& command,
                    const PdfPictureSet& pictures, const std::vector<std::byte>& job80, int sheets,
                    int rounds) {
    const PdfPageGeometry geometry = pdfPageGeometry(printer.settings());
    const int fewer = std::max(1, sheets / 5);
    struct Way {
        const char* name;
        std::function<double(int)> press;
        std::vector<double> slopes;  // seconds a further sheet, a round each
        std::vector<double> ratios;  // to the floor's slope of the same round
    };
    std::vector<Way> ways = {
        {"window", [&](int n) { return press(printer, worksheets, command, n); }, {}, {}},
        {"sender thread",
         [&](int n) { return pipelinePress(geometry, pictures, worksheets, command, n, true); },
         {},
         {}},
        {"press thread",
         [&](int n) { return pipelinePress(geometry, pictures, worksheets, command, n, false); },
         {},
         {}},
        {"floor", [&](int n) { return bench::bareLoop(job80, n); }, {}, {}},
    };
    // Warm up the server, the connection code and the caches.
    for (Way& way : ways) {
        settle();
        way.press(3);
    }
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> slope(ways.size());
        for (std::size_t k = 0; k < ways.size(); ++k) {
            const std::size_t w = (k + static_cast<std::size_t>(round)) % ways.size();
            settle();
            const double few = ways[w].press(fewer);
            settle();
            const double many = ways[w].press(sheets);
            slope[w] = (many - few) / (sheets - fewer);
        }
        std::printf("round %2d, ms a sheet:", round + 1);
        for (std::size_t w = 0; w < ways.size(); ++w) {
            ways[w].slopes.push_back(slope[w]);
            ways[w].ratios.push_back(slope[w] / slope.back());
            std::printf(" %s %.3f%s", ways[w].name, slope[w] * 1e3,
                        w + 1 < ways.size() ? "," : "\n");
        }
    }
    settle();
    std::printf("%d rounds of presses of %d and %d sheets of 80 problems (%zu bytes a job):\n",
                rounds, fewer, sheets, job80.size());
    for (const Way& way : ways) {
        const auto [low, high] = std::minmax_element(way.slopes.begin(), way.slopes.end());
        std::printf("  %-14s %.3f ms a sheet (%.3f-%.3f), ratio to the floor %.3f (%.3f-%.3f)\n",
                    way.name, median(way.slopes) * 1e3, *low * 1e3, *high * 1e3, median(way.ratios),
                    *std::min_element(way.ratios.begin(), way.ratios.end()),
                    *std::max_element(way.ratios.begin(), way.ratios.end()));
    }
}

// Once more with the drawing thread's phases timed, not counted above.
void timedPress(PdfJobPrinter& printer, Worksheets& worksheets, const Command& command,
                int sheets) {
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
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;

    try {
        horomi::ProblemList list;
        horomi::bench::fillBenchProblems(list);
        const horomi::GlyphSet glyphs;
        const horomi::PdfPictureSet pictures(glyphs);
        horomi::PdfJobPrinter printer(pictures);
        // The pictures are encoded once a program run, before any press.
        printer.awaitStartup();
        // The page the real printer's jobs have, drawn by the same writer
        // into memory.
        const std::vector<std::byte> job80 =
            horomi::timeRendering(printer, glyphs, pictures, list, renderSheets);

        const horomi::Command& mixed80 = horomi::buttonCommand("BitBtn29");
        horomi::CounterSeeds seeds;
        horomi::RandomSource random(seeds);
        random.reseed();
        horomi::Worksheets worksheets(random, glyphs);
        horomi::comparePresses(printer, worksheets, mixed80, pictures, job80, sheets, rounds);
        horomi::timedPress(printer, worksheets, mixed80, sheets);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "print_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
