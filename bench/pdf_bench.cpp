// How long a sheet takes to become a PDF document, and how large that is:
// the PDF printer (pictures encoded once a run) against Qt's PDF engine, the
// way QtPrinter renders a job to a file. Only the rendering is timed: the
// PDF printer's document goes to a sink that keeps its size, Qt's to a file
// in a temporary folder.
//
//   pdf_bench [SHEETS]
//
// Every sheet is printed by PrintWorksheets with the embedded glyphs on A4
// at 600 dpi with Qt's default PDF margins, one sheet a job, SHEETS (1000)
// times for each sheet size after a warm-up.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

#include "platform/qt_printer.h"
#include "problems/random_source.h"
#include "problems/testing/scripted_clock.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_printer.h"
#include "printing/print_worksheets.h"
#include "printing/forwarding_printer.h"
#include "problems/problem_families.h"
#include "problems/problem_list.h"
#include "problems/shuffle.h"

namespace horomi {
namespace {

using SteadyClock = std::chrono::steady_clock;

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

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
        seconds.push_back(std::chrono::duration<double>(SteadyClock::now() - m_start).count());
    }
    std::vector<double> seconds;

private:
    SteadyClock::time_point m_start;
};

class SizeSink final : public PdfJobSink {
public:
    void write(std::span<const std::byte> pdf) override {
        bytes.push_back(static_cast<double>(pdf.size()));
    }
    std::vector<double> bytes;
};

// What the real printer will pass: the paper in whole points and the
// printable area in device pixels, as Qt's PDF engine rounds them.
PdfPageGeometry geometryOf(const QPrinter& printer) {
    const QPageLayout layout = printer.pageLayout();
    const QRect paper = layout.fullRectPoints();
    const QRect area = layout.paintRectPixels(printer.resolution());
    return {static_cast<double>(paper.width()), static_cast<double>(paper.height()),
            printer.resolution(),
            {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}};
}

struct Result {
    double medianMs = 0;
    double p90Ms = 0;
    double bytes = 0;
};

Result timeSheets(Printer& inner, GlyphSet& glyphs, const ProblemList& list, std::int32_t rows,
                  std::int32_t columns, int sheets, const std::vector<double>* bytes,
                  const std::filesystem::path* file) {
    TimingPrinter printer(inner);
    const SheetSettings settings{rows, columns, 1};
    for (int warmUp = 0; warmUp < 10; ++warmUp) {
        PrintWorksheets(printer, glyphs, list, settings);
    }
    printer.seconds.clear();
    for (int sheet = 0; sheet < sheets; ++sheet) {
        printer.beginCommand(1);
        PrintWorksheets(printer, glyphs, list, settings);
    }
    Result result{quantile(printer.seconds, 0.5) * 1e3, quantile(printer.seconds, 0.9) * 1e3, 0};
    if (bytes != nullptr) {
        result.bytes = quantile(*bytes, 0.5);
    } else if (file != nullptr) {
        result.bytes = static_cast<double>(std::filesystem::file_size(*file));
    }
    return result;
}

void report(const char* path, std::int32_t rows, std::int32_t columns, const Result& result) {
    std::printf("%-22s %2d problems (%2d x %d): median %6.3f ms, p90 %6.3f ms, %6.0f bytes/job\n",
                path, rows * columns, rows, columns, result.medianMs, result.p90Ms, result.bytes);
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    QTemporaryDir dir;
    // Nothing here prints: keep Qt from asking the machine's print server.
    const std::string noServer = dir.filePath(QStringLiteral("no-print-server.sock")).toStdString();
    setenv("CUPS_SERVER", noServer.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int sheets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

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

        horomi::QtPrinter qtPrinter;
        QPrinter& qprinter = qtPrinter.settings();
        const std::filesystem::path file = dir.filePath(QStringLiteral("sheet.pdf")).toStdString();
        qprinter.setOutputFileName(QString::fromStdString(file.string()));
        qprinter.setResolution(600);
        const horomi::PdfPageGeometry geometry = horomi::geometryOf(qprinter);
        std::printf("A4 at %d dpi, printable area %d x %d device pixels\n", geometry.resolution,
                    geometry.printableArea.width(), geometry.printableArea.height());

        // Decoding and encoding every picture: once a run.
        const horomi::PdfPictureSet pictures(glyphs);
        const auto start = horomi::SteadyClock::now();
        for (int id = 1; id <= 17; ++id) {
            if (id != 16) {
                pictures.image(glyphs.picture(static_cast<horomi::PictureId>(id)));
            }
        }
        std::printf("pictures decoded and encoded once: %.1f ms\n",
                    std::chrono::duration<double>(horomi::SteadyClock::now() - start).count() * 1e3);

        horomi::SizeSink sink;
        horomi::PdfPrinter pdfPrinter(geometry, pictures, sink);
        for (const auto& [rows, columns] : {std::pair{10, 2}, std::pair{20, 4}}) {
            sink.bytes.clear();
            horomi::report("PdfPrinter", rows, columns,
                           horomi::timeSheets(pdfPrinter, glyphs, list, rows, columns, sheets,
                                              &sink.bytes, nullptr));
        }
        const int qtSheets = std::max(1, sheets / 10);
        for (const auto& [rows, columns] : {std::pair{10, 2}, std::pair{20, 4}}) {
            horomi::report("Qt PDF engine (file)", rows, columns,
                           horomi::timeSheets(qtPrinter, glyphs, list, rows, columns, qtSheets,
                                              nullptr, &file));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pdf_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
