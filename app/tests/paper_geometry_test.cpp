#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <QPageSize>
#include <QPrinter>
#include <QSizeF>

#include "api/papers.h"
#include "platform/page_geometry.h"
#include "printing/testing/case_names.h"

namespace horomi {
namespace {

// The page size Qt knows each paper of the table by.
struct QtPaper {
    std::string_view key;
    QPageSize::PageSizeId id;
};
constexpr QtPaper kQtPapers[] = {
    {"A4", QPageSize::A4},
    {"B5", QPageSize::JisB5},
    {"Letter", QPageSize::Letter},
};

class PaperGeometry : public ::testing::TestWithParam<Paper> {};

// The table the browser edition lays its pages out by is what the desktop
// gets from a high-resolution QPrinter making a PDF of the same paper.
TEST_P(PaperGeometry, IsTheDesktopsQPrinterPage) {
    const Paper& paper = GetParam();
    const QtPaper* qt = nullptr;
    for (const QtPaper& candidate : kQtPapers) {
        qt = candidate.key == paper.key ? &candidate : qt;
    }
    ASSERT_NE(qt, nullptr) << "no Qt page size for " << paper.key;

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    ASSERT_TRUE(printer.setPageSize(QPageSize(qt->id)));
    const PdfPageGeometry desktop = pdfPageGeometry(printer);
    EXPECT_EQ(paper.geometry.paperWidth, desktop.paperWidth);
    EXPECT_EQ(paper.geometry.paperHeight, desktop.paperHeight);
    EXPECT_EQ(paper.geometry.resolution, desktop.resolution);
    EXPECT_EQ(paper.geometry.printableArea, desktop.printableArea);

    const QSizeF mm = QPageSize(qt->id).size(QPageSize::Millimeter);
    EXPECT_NEAR(paper.widthMm, mm.width(), 0.05);
    EXPECT_NEAR(paper.heightMm, mm.height(), 0.05);
}

struct PaperName {
    std::string operator()(const ::testing::TestParamInfo<Paper>& info) const {
        return caseNameOf(info.param.key);
    }
};

INSTANTIATE_TEST_SUITE_P(Papers, PaperGeometry, ::testing::ValuesIn(kPapers), PaperName{});

}  // namespace
}  // namespace horomi
