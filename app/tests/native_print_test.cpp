// The window's sheets through Qt's native print engine, the path of a build
// without libcups (Windows'), on the private print server: each sheet and
// each answer sheet one job of one page, read back with every drawing the
// program made on it.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/pdf_job_printer.h"
#include "platform/testing/private_cups.h"
#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/testing/pdf_reading.h"
#include "problems/random_source.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NoSetup final : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter&) override {}
};

// The real printer, with the drawings of each sheet counted on their way.
class DrawingCounter final : public BasicForwardingPrinter<SheetPrinter> {
public:
    // The base class forwards the drawing calls and m_printer serves the settings and run calls
    // overridden below. Both refer to one printer, which must outlive the counter.
    explicit DrawingCounter(PdfJobPrinter& printer)
        : BasicForwardingPrinter(printer), m_printer(&printer) {}
    QPrinter& settings() override { return m_printer->settings(); }
    void beginRun(RunProgress& progress) override { m_printer->beginRun(progress); }
    void endRun() noexcept override { m_printer->endRun(); }
    // The count is opened before the call is forwarded, so stretchDraw has an entry for this sheet
    // from its first drawing on. An answer sheet gets its own entry in the same way.
    void beginDoc() override {
        drawings.push_back(0);
        BasicForwardingPrinter::beginDoc();
    }
    void beginAnswerSheetDoc() override {
        drawings.push_back(0);
        BasicForwardingPrinter::beginAnswerSheetDoc();
    }
    // Adds to the document begun last, so one must have been begun: back() on an empty vector is
    // undefined. A rectangle without width or height is forwarded but not counted, because the
    // count is compared with the images found in the saved PDF.
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        if (rect.width() > 0 && rect.height() > 0) ++drawings.back();
        BasicForwardingPrinter::stretchDraw(rect, picture);
    }
    std::vector<std::size_t> drawings;  // per sheet, in order

private:
    PdfJobPrinter* m_printer;
};

// For "job-12.pdf" the stem is "job-12", and the text after the first '-' gives 12. Without a
// number there, std::stoi throws.
int jobNumber(const fs::path& file) {
    const std::string name = file.stem().string();  // "job-<id>"
    return std::stoi(name.substr(name.find('-') + 1));
}

// The documents the server saved after `known`, by job number, once there are
// `count` of them or ten seconds have passed.
std::vector<fs::path> newJobs(const std::vector<fs::path>& known, std::size_t count) {
    std::vector<fs::path> fresh;
    // 500 rounds, 20 ms apart, make the ten seconds. Each round lists the folder anew, so fresh is
    // emptied first or a file would be in it twice. When time runs out the shorter list is
    // returned, and the caller has to check its size.
    for (int tries = 0; tries < 500; ++tries) {
        fresh.clear();
        for (const fs::path& file : savedJobFiles(sharedServerDir())) {
            if (std::find(known.begin(), known.end(), file) == known.end()) fresh.push_back(file);
        }
        if (fresh.size() >= count) break;
        std::this_thread::sleep_for(20ms);
    }
    // Compared as numbers: as text, job-10 would come before job-9, and the caller pairs documents
    // with sheets by position.
    std::sort(fresh.begin(), fresh.end(),
              [](const fs::path& a, const fs::path& b) { return jobNumber(a) < jobNumber(b); });
    return fresh;
}

TEST(NativePrintEngine, EachSheetIsOneJobOfOnePageWithEveryDrawing) {
    ASSERT_FALSE(sharedServerDir().empty()) << "HOROMI_TEST_CUPS_DIR is not set";
    WindowParts parts;
    PdfJobPrinter printer(parts.pictures);
    DrawingCounter counter(printer);
    NoSetup setup;
    RecordingErrorReport errors;
    MainWindow window(parts.random, parts.pictures, counter, setup, errors);

    struct Press {
        const char* button;
        const char* sheets;
        bool answerKeys;
        std::size_t jobs;
    };
    // Both presses come to two jobs: two sheets without answers, then one sheet and its answer
    // sheet.
    const Press presses[] = {{"BitBtn31", "2", false, 2}, {"BitBtn27", "1", true, 2}};
    for (const Press& press : presses) {
        SCOPED_TRACE(press.button);
        // The folder may already hold documents of earlier presses, so its contents are noted
        // before the click.
        const std::vector<fs::path> known = savedJobFiles(sharedServerDir());
        counter.drawings.clear();
        window.findChild<QCheckBox*>(QStringLiteral("AnswerKeyBox"))->setChecked(press.answerKeys);
        window.findChild<SheetCountBox*>()->setText(press.sheets);
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(press.button)),
                          Qt::LeftButton);
        EXPECT_TRUE(errors.texts.empty())
            << (errors.texts.empty() ? "" : errors.texts[0].toStdString());
        // This size and that of jobs are asserted before the loop, which indexes both lists by the
        // same number.
        ASSERT_EQ(counter.drawings.size(), press.jobs);
        const std::vector<fs::path> jobs = newJobs(known, press.jobs);
        ASSERT_EQ(jobs.size(), press.jobs) << serverLogTail(sharedServerDir());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(jobs[i].string());
            EXPECT_EQ(pageCount(jobs[i]), 1);
            EXPECT_EQ(imageDrawings(jobs[i]).size(), counter.drawings[i]);
        }
    }
}

}  // namespace
}  // namespace horomi
