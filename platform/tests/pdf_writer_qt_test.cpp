// The PDF writer against Qt's PDF engine, the way sheets were rendered
// before it: the same sheets from both, rasterised by pdftoppm, must show
// every picture in the same place at the same size and about the same gray.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPoint>
#include <QPrinter>
#include <QString>

#include "platform/page_geometry.h"
#include "platform/painter_printer.h"
#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_writer.h"
#include "printing/print_worksheets.h"
#include "printing/testing/local_names.h"
#include "printing/testing/pdf_test_support.h"
#include "printing/testing/run_program.h"

namespace horomi {
namespace {

class FileSink final : public PdfJobSink {
public:
    explicit FileSink(std::filesystem::path path) : m_path(std::move(path)) {}
    void write(std::span<const std::byte> pdf) override {
        writeFile(m_path, std::string(reinterpret_cast<const char*>(pdf.data()), pdf.size()));
    }

private:
    std::filesystem::path m_path;
};

// Keeps the rectangles a sheet draws.
class RectRecorder final : public ForwardingPrinter {
public:
    using ForwardingPrinter::ForwardingPrinter;
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        rects.push_back(rect);
        ForwardingPrinter::stretchDraw(rect, picture);
    }
    std::vector<Rect> rects;
};

// The page at the printer's resolution, one gray byte a pixel.
QImage rasterise(const std::filesystem::path& pdf, int resolution, const TempDir& dir,
                 const std::string& name) {
    const std::string prefix = dir.file(name).string();
    const CommandResult result =
        runCommand("pdftoppm -gray -singlefile -r " + std::to_string(resolution) + " " +
                   pdf.string() + " " + prefix);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return QImage(QString::fromStdString(prefix + ".pgm"))
        .convertToFormat(QImage::Format_Grayscale8);
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
};

// The inked pixels (darker than half) of an area of the page.
Box inkedBox(const QImage& page, const QRect& area) {
    Box box{area.right() + 1, area.bottom() + 1, area.left() - 1, area.top() - 1};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (row[x] < 128) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

// The mean difference of two pages over an area.
double meanDifference(const QImage& a, const QImage& b, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += std::abs(int{rowA[x]} - int{rowB[x]});
        }
    }
    return sum / (static_cast<double>(area.width()) * area.height());
}

// Where each image drawing of a page lands: its unit square mapped to PDF
// points, as (left, bottom, right, top) with left/right and bottom/top in
// whatever order the matrix gives them.
using Placement = std::array<double, 4>;

// Follows q, Q and cm through the page's content stream (qpdf writes it
// uncompressed) and notes the matrix at every Do.
std::vector<Placement> imagePlacements(const std::filesystem::path& pdf, const TempDir& dir) {
    const std::filesystem::path plain = dir.file("plain.pdf");
    runCommand("qpdf --qdf --object-streams=disable " + pdf.string() + " " + plain.string());
    std::ifstream file(plain, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("stream\n", text.find("%% Contents for page 1"));
    const std::size_t end = text.find("endstream", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no content stream in " << pdf;
        return {};
    }
    // A name such as "/Im0" may follow a number with no space between: split them.
    std::string content;
    for (const char c : std::string_view(text).substr(begin + 7, end - begin - 7)) {
        if (c == '/') {
            content += ' ';
        }
        content += c;
    }

    using Matrix = std::array<double, 6>;  // a b c d e f
    std::vector<Placement> placements;
    std::vector<Matrix> saved;
    Matrix ctm{1, 0, 0, 1, 0, 0};
    std::vector<double> operands;
    std::istringstream tokens(content);
    std::string token;
    while (tokens >> token) {
        char* parsedEnd = nullptr;
        const double number = std::strtod(token.c_str(), &parsedEnd);
        if (parsedEnd == token.c_str() + token.size()) {
            operands.push_back(number);
            continue;
        }
        if (token == "q") {
            saved.push_back(ctm);
        } else if (token == "Q" && !saved.empty()) {
            ctm = saved.back();
            saved.pop_back();
        } else if (token == "cm" && operands.size() >= 6) {
            const double* m = operands.data() + operands.size() - 6;
            ctm = {m[0] * ctm[0] + m[1] * ctm[2],          m[0] * ctm[1] + m[1] * ctm[3],
                   m[2] * ctm[0] + m[3] * ctm[2],          m[2] * ctm[1] + m[3] * ctm[3],
                   m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], m[4] * ctm[1] + m[5] * ctm[3] + ctm[5]};
        } else if (token == "Do") {
            placements.push_back({ctm[4], ctm[5], ctm[4] + ctm[0], ctm[5] + ctm[3]});
        }
        if (token[0] != '/') {
            operands.clear();
        }
    }
    return placements;
}

// How much darker than white an area is, summed over its pixels.
double ink(const QImage& page, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += 255 - row[x];
        }
    }
    return sum;
}

struct SheetCase {
    const char* name;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    int resolution;
    std::int32_t rows;
    std::int32_t columns;
};

const SheetCase kSheets[] = {
    {"A4 portrait 300 dpi, 80 problems", QPageSize::A4, QPageLayout::Portrait, 300, 20, 4},
    {"A4 portrait 600 dpi, 20 problems", QPageSize::A4, QPageLayout::Portrait, 600, 10, 2},
    {"Letter landscape 300 dpi, 20 problems", QPageSize::Letter, QPageLayout::Landscape, 300, 10,
     2},
    {"Letter landscape 300 dpi, 80 problems", QPageSize::Letter, QPageLayout::Landscape, 300, 20,
     4},
};

// Where a picture lands must agree to a thousandth of a point: both
// documents map the same rectangle through the same matrices, and Qt writes
// its numbers to 9 significant digits.
constexpr double kPlacementTolerance = 0.001;

// How far the two renderings may differ, rasterised at the printer's
// resolution:
//  - the ink of each picture (darkness summed over its rectangle), relatively:
//    thresholding turns paper noise (236-254) white and nearly black ink
//    (1-19) black, and 16 levels move every other gray by up to 8 of 255;
//    measured up to 5.3 % on the smallest glyphs (300 dpi, 80 problems);
//  - each edge of a picture's inked box (pixels darker than half), in pixels:
//    Qt's matrices carry rounding noise (35.0399999 for 35.04), so an edge on
//    a pixel boundary may fall on either side of it, and grays near half
//    cross it after quantisation: at most one pixel for each;
//  - the mean over the whole page, in gray levels: mostly white paper, where
//    both agree, with the changes above on the marks.
constexpr double kInkTolerance = 0.08;
constexpr int kEdgeTolerance = 2;
constexpr double kPageMeanTolerance = 2.0;

// A PDF QPrinter of a case's paper and resolution, writing to `file`.
void setUpQtPrinter(QPrinter& qprinter, const SheetCase& sheet, const std::filesystem::path& file) {
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setColorMode(QPrinter::GrayScale);
    qprinter.setOutputFileName(QString::fromStdString(file.string()));
    qprinter.setResolution(sheet.resolution);
    // Margins that are no whole number of pixels, different on each side.
    qprinter.setPageLayout(QPageLayout(QPageSize(sheet.paper), sheet.orientation,
                                       QMarginsF(12.3, 17.1, 9.7, 20.2), QPageLayout::Millimeter));
}

// The largest distance, in points, between the corners of two placements.
double worstPlacement(const std::vector<Placement>& a, const std::vector<Placement>& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            worst = std::max(worst, std::abs(a[i][k] - b[i][k]));
        }
    }
    return worst;
}

struct InkDifference {
    double worstInk = 0;  // the largest change of a rectangle's ink, as a fraction
    int worstEdge = 0;    // the largest move of an inked edge, in pixels
};

// Compares the ink of every drawn rectangle (of the printable area, whose
// corner is `origin`) on the two pages; each must stay within the tolerances.
void compareInk(const QImage& before, const QImage& after, const std::vector<Rect>& rects,
                QPoint origin, InkDifference& difference) {
    for (const Rect& rect : rects) {
        const QRect drawn(origin.x() + rect.left, origin.y() + rect.top, rect.width(),
                          rect.height());
        const Box a = inkedBox(before, drawn);
        const Box b = inkedBox(after, drawn);
        ASSERT_GE(a.right, a.left) << "no ink at " << rect.left << "," << rect.top;
        const int edge = std::max({std::abs(a.left - b.left), std::abs(a.top - b.top),
                                   std::abs(a.right - b.right), std::abs(a.bottom - b.bottom)});
        const double inkBefore = ink(before, drawn);
        const double inkChange = std::abs(inkBefore - ink(after, drawn)) / inkBefore;
        difference.worstInk = std::max(difference.worstInk, inkChange);
        difference.worstEdge = std::max(difference.worstEdge, edge);
        EXPECT_LE(inkChange, kInkTolerance) << "rectangle at " << rect.left << "," << rect.top;
        EXPECT_LE(edge, kEdgeTolerance) << "rectangle at " << rect.left << "," << rect.top;
    }
}

TEST(PdfWriterQtTest, SheetsLookAsQtsEngineDrewThem) {
    GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    TempDir dir;
    ProblemList list;
    appendFixedProblems(list, 80);

    for (const SheetCase& sheet : kSheets) {
        SCOPED_TRACE(sheet.name);
        const SheetSettings settings{sheet.rows, sheet.columns, 1};

        QPrinter qprinter(QPrinter::HighResolution);
        const std::filesystem::path qtFile = dir.file("qt.pdf");
        setUpQtPrinter(qprinter, sheet, qtFile);
        PainterPrinter qtPrinter(qprinter);
        printWorksheets(qtPrinter, glyphs, list, settings);

        const PdfPageGeometry geometry = pdfPageGeometry(qprinter);
        ASSERT_EQ(geometry.resolution, sheet.resolution);
        FileSink sink(dir.file("new.pdf"));
        PdfWriter pdfWriter(geometry, pictures, sink);
        ASSERT_EQ(pdfWriter.pageWidth(), qtPrinter.pageWidth());
        ASSERT_EQ(pdfWriter.pageHeight(), qtPrinter.pageHeight());
        RectRecorder recorder(pdfWriter);
        printWorksheets(recorder, glyphs, list, settings);
        // The header and at least six marks a problem.
        ASSERT_GE(recorder.rects.size(),
                  static_cast<std::size_t>(sheet.rows * sheet.columns) * 6 + 3);

        const std::vector<Placement> qtPlaces = imagePlacements(qtFile, dir);
        const std::vector<Placement> newPlaces = imagePlacements(dir.file("new.pdf"), dir);
        ASSERT_EQ(qtPlaces.size(), recorder.rects.size());
        ASSERT_EQ(newPlaces.size(), recorder.rects.size());
        const double placement = worstPlacement(qtPlaces, newPlaces);
        EXPECT_LE(placement, kPlacementTolerance);

        const QImage before = rasterise(qtFile, sheet.resolution, dir, "qt");
        const QImage after = rasterise(dir.file("new.pdf"), sheet.resolution, dir, "new");
        ASSERT_FALSE(before.isNull());
        ASSERT_EQ(before.size(), after.size());
        const double pageMean = meanDifference(before, after, before.rect());
        EXPECT_LE(pageMean, kPageMeanTolerance);

        InkDifference difference;
        const QPoint origin(geometry.printableArea.left, geometry.printableArea.top);
        ASSERT_NO_FATAL_FAILURE(compareInk(before, after, recorder.rects, origin, difference));
        std::printf(
            "%s: %zu pictures; placement within %.6f pt; page mean difference %.2f; "
            "ink within %.1f %%; inked edges within %d px\n",
            sheet.name, recorder.rects.size(), placement, pageMean, difference.worstInk * 100,
            difference.worstEdge);
    }
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    horomi::keepNameLookupsOnThisMachine();
    QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);  // an A4 page at 600 dpi is 35 MB
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
