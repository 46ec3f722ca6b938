// How long a sheet takes from the start of its drawing until the print
// server has accepted the job, and how large the job is.
//
//   print_bench SERVER_DIR [SHEETS]
//
// SERVER_DIR is the folder of a running private print server
// (scripts/private-cups.sh) whose socket CUPS_SERVER names; its backend keeps
// each job as SERVER_DIR/out/job-<id>.pdf. Every sheet is printed by
// PrintWorksheets with the embedded glyphs, one command of one sheet at a
// time, SHEETS (100) times for each sheet size.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QPrinter>
#include <QString>

#include "printing/error.h"
#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/print_worksheets.h"
#include "problems/problem_families.h"
#include "problems/problem_list.h"
#include "platform/qt_printer.h"
#include "problems/random_source.h"
#include "problems/testing/scripted_clock.h"
#include "problems/shuffle.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Times each job from beginDoc until endDoc has returned, that is until the
// server has accepted it.
class TimingPrinter final : public ForwardingPrinter {
public:
    explicit TimingPrinter(QtPrinter& printer) : ForwardingPrinter(printer), m_printer(printer) {}

    void beginDoc() override {
        m_start = SteadyClock::now();
        ForwardingPrinter::beginDoc();
    }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        ++drawings;
        ForwardingPrinter::stretchDraw(rect, picture);
    }
    void endDoc() override {
        ForwardingPrinter::endDoc();
        seconds.push_back(std::chrono::duration<double>(SteadyClock::now() - m_start).count());
        jobIds.push_back(m_printer.lastJobId());
    }
    std::vector<double> seconds;
    std::vector<int> jobIds;
    std::int64_t drawings = 0;

private:
    QtPrinter& m_printer;
    SteadyClock::time_point m_start;
};

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

std::uintmax_t jobBytes(const fs::path& serverDir, int jobId) {
    const fs::path file = serverDir / "out" / ("job-" + std::to_string(jobId) + ".pdf");
    const auto end = SteadyClock::now() + std::chrono::seconds(30);
    while (!fs::exists(file) && SteadyClock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(file) ? fs::file_size(file) : 0;
}

void runSize(QtPrinter& qtPrinter, const GlyphSet& glyphs, const ProblemList& list,
             const fs::path& serverDir, std::int32_t rows, std::int32_t columns, int sheets) {
    TimingPrinter printer(qtPrinter);
    const SheetSettings settings{rows, columns, 1};
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        PrintWorksheets(printer, glyphs, list, settings);
    }
    printer.seconds.clear();
    printer.jobIds.clear();
    printer.drawings = 0;

    const auto start = SteadyClock::now();
    for (int sheet = 0; sheet < sheets; ++sheet) {
        printer.beginCommand(1);
        PrintWorksheets(printer, glyphs, list, settings);
    }
    const double total = std::chrono::duration<double>(SteadyClock::now() - start).count();

    std::vector<double> bytes;
    for (const int id : printer.jobIds) {
        bytes.push_back(static_cast<double>(jobBytes(serverDir, id)));
    }
    std::printf(
        "%2d problems (%2d x %d): %d sheets, %lld drawings each; per sheet median %.1f ms, "
        "p90 %.1f ms, max %.1f ms; all sheets %.2f s; bytes per job median %.0f, max %.0f\n",
        rows * columns, rows, columns, sheets,
        static_cast<long long>(printer.drawings / std::max(sheets, 1)),
        quantile(printer.seconds, 0.5) * 1e3, quantile(printer.seconds, 0.9) * 1e3,
        quantile(printer.seconds, 1.0) * 1e3, total, quantile(bytes, 0.5), quantile(bytes, 1.0));
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SERVER_DIR [SHEETS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path serverDir = argv[1];
    const int sheets = argc > 2 ? std::atoi(argv[2]) : 100;

    try {
        horomi::ProblemList list;
        for (const horomi::ProblemFamily& family : horomi::kProblemFamilies) {
            family.run(list);
        }
        horomi::ScriptedClock clock({12345});
        horomi::RandomSource random(clock);
        random.reseedFromClock();
        horomi::ShuffleProblems(list, random);

        horomi::GlyphSet glyphs;
        horomi::QtPrinter printer;
        std::printf("page %d x %d device pixels\n", printer.pageWidth(), printer.pageHeight());
        horomi::runSize(printer, glyphs, list, serverDir, 10, 2, sheets);
        horomi::runSize(printer, glyphs, list, serverDir, 20, 4, sheets);

        // The share of drawing and writing the document alone: the same
        // sheets to a file, without the server.
        horomi::QtPrinter toFile;
        const std::filesystem::path file = serverDir / "bench-sheet.pdf";
        toFile.settings().setOutputFileName(QString::fromStdString(file.string()));
        horomi::TimingPrinter timing(toFile);
        const horomi::SheetSettings settings{20, 4, 1};
        for (int sheet = 0; sheet < sheets; ++sheet) {
            timing.beginCommand(1);
            horomi::PrintWorksheets(timing, glyphs, list, settings);
        }
        std::printf("80 problems to a file instead: per sheet median %.1f ms; %ju bytes\n",
                    horomi::quantile(timing.seconds, 0.5) * 1e3,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "print_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
