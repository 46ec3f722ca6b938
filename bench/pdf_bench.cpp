// How long a sheet takes to become a PDF document, and how large that is:
// the PDF writer (pictures encoded once a run) against Qt's PDF engine
// drawing the same sheets into a file. Only the rendering is timed: the PDF
// printer's document goes to a sink that keeps its size, Qt's to a file in a
// temporary folder.
//
//   pdf_bench [SHEETS]
//
// Every sheet is printed by printWorksheets with the embedded glyphs on A4
// at 600 dpi with Qt's default PDF margins, one sheet a job, SHEETS (1000)
// times for each sheet size after a warm-up (a tenth as many through Qt).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include "bench/sheet_timing.h"
#include "platform/page_geometry.h"
#include "platform/painter_printer.h"
#include "printing/error.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_writer.h"
#include "problems/problem_list.h"

namespace horomi {
namespace {

void report(const char* path, std::int32_t rows, std::int32_t columns,
            const bench::SheetTimes& times, double bytes) {
    std::printf("%-22s %2d problems (%2d x %d): median %6.3f ms, p90 %6.3f ms, %6.0f bytes/job\n",
                path, rows * columns, rows, columns, times.medianMs, times.p90Ms, bytes);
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
        horomi::bench::fillBenchProblems(list);
        const horomi::GlyphSet glyphs;

        QPrinter qprinter(QPrinter::HighResolution);
        const std::filesystem::path file = dir.filePath(QStringLiteral("sheet.pdf")).toStdString();
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(QString::fromStdString(file.string()));
        qprinter.setColorMode(QPrinter::GrayScale);
        qprinter.setResolution(600);
        const horomi::PdfPageGeometry geometry = horomi::pdfPageGeometry(qprinter);
        std::printf("A4 at %d dpi, printable area %d x %d device pixels\n", geometry.resolution,
                    geometry.printableArea.width(), geometry.printableArea.height());

        // Decoding and encoding every picture: once a run.
        const horomi::PdfPictureSet pictures(glyphs);
        const auto start = horomi::bench::SteadyClock::now();
        pictures.encodeAll();
        std::printf("pictures decoded and encoded once: %.1f ms\n",
                    horomi::bench::secondsSince(start) * 1e3);

        horomi::bench::KeepingSink sink;
        horomi::PdfWriter pdfWriter(geometry, pictures, sink);
        for (const auto& [rows, columns] : {std::pair{10, 2}, std::pair{20, 4}}) {
            sink.sizes.clear();
            const horomi::bench::SheetTimes times =
                horomi::bench::timeSheets(pdfWriter, glyphs, list, rows, columns, sheets);
            horomi::report("PdfWriter", rows, columns, times,
                           horomi::bench::quantile(sink.sizes, 0.5));
        }
        const int qtSheets = std::max(1, sheets / 10);
        horomi::PainterPrinter qtPrinter(qprinter);
        for (const auto& [rows, columns] : {std::pair{10, 2}, std::pair{20, 4}}) {
            const horomi::bench::SheetTimes times =
                horomi::bench::timeSheets(qtPrinter, glyphs, list, rows, columns, qtSheets);
            horomi::report("Qt PDF engine (file)", rows, columns, times,
                           static_cast<double>(std::filesystem::file_size(file)));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pdf_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
