/*
 * Presses the window's sheet buttons with the preview switched on and checks what is printed,
 * saved, reported and remembered. A test first gives whenPreviewShows what to do in the dialog and
 * then presses, because the click comes back only once the modal preview is closed. Until then,
 * timers act from inside the running event loops. The outcome is read afterwards from the objects
 * the window was given: the recording printer, the error report and the file question. Where the
 * expected sheets matter, a twin window that prints without a preview supplies them.
 */
#include "app/preview_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/sheet_count_box.h"
#include "app/tests/window_fixture.h"
#include "printing/testing/pdf_reading.h"
#include "printing/testing/pdf_test_support.h"
#include "printing/testing/run_program.h"
#include "problems/random_source.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// Answers the file question of a PDF export with a file of the test's own.
class RecordingPdfFileQuestion final : public PdfFileQuestion {
public:
    // A question is counted even when the answer is an empty string, which means that no file was
    // chosen.
    QString ask(QWidget*) override {
        ++asked;
        return answer;
    }
    QString answer;
    int asked = 0;
};

QString pageLabel(PreviewDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("PageLabel"))->text();
}

// A second window on the same seed, pressed directly: what the preview
// prints must be what it prints.
class PreviewTest : public WindowTest {
protected:
    // Only form has PreviewBox ticked; twin prints as soon as it is pressed. Both must draw the
    // same random numbers, so twin starts from the fixture's seed.
    PreviewTest()
        : twinSeeds(seed),
          twinRandom(twinSeeds),
          twin(twinRandom, pictures, twinPrinter, setup, errors) {
        twinRandom.reseed();
        form.setPdfFileQuestion(pdfFile);
        control<QCheckBox>("PreviewBox")->setChecked(true);
    }
    // The same presses on both windows, with the same ticks and box text.
    void pressBoth(const char* name, const char* sheets, bool keys) {
        // Ticks and text are set on both windows before either click, since a difference would
        // give them different sheets. Twin goes first and has printed by the time the preview
        // opens on form.
        control<QCheckBox>("AnswerKeyBox")->setChecked(keys);
        twin.findChild<QCheckBox*>(QStringLiteral("AnswerKeyBox"))->setChecked(keys);
        box()->setText(sheets);
        twin.findChild<SheetCountBox*>(QStringLiteral("SpinEdit5"))->setText(sheets);
        QTest::mouseClick(twin.findChild<QWidget*>(QString::fromUtf8(name)), Qt::LeftButton);
        QTest::mouseClick(control(name), Qt::LeftButton);
    }

    // The order matters: twinRandom draws on twinSeeds, and twin is built on twinRandom and
    // twinPrinter, so twin must be constructed after them and destroyed before them.
    Splitmix64Seeds twinSeeds;
    RandomSource twinRandom;
    RecordingSheetPrinter twinPrinter;
    MainWindow twin;
    RecordingPdfFileQuestion pdfFile;
};

TEST_F(PreviewTest, PrintFromThePreviewPrintsWhatADirectPressPrints) {
    std::vector<QString> labels;
    // Print is clicked while page two is showing, so the job counts below also prove that all
    // pages are printed and not just the one in view.
    const auto printFromPreview = [&](PreviewDialog& d) {
        labels.push_back(pageLabel(d));
        click(d, "NextPageButton");
        labels.push_back(pageLabel(d));
        click(d, "PrintButton");
    };
    whenPreviewShows(printFromPreview);
    pressBoth("BitBtn31", "2", true);
    whenPreviewShows(printFromPreview);
    pressBoth("BitBtn27", "3", false);  // mixed sheets, each assembled afresh
    whenPreviewShows(printFromPreview);
    pressBoth("BitBtn29", "1", true);

    // Two sheets with answers make 4 pages, three without make 3 and one with answers makes 2:
    // nine jobs, one per page.
    EXPECT_EQ(labels, (std::vector<QString>{"1 / 4", "2 / 4", "1 / 3", "2 / 3", "1 / 2", "2 / 2"}));
    ASSERT_EQ(printer.jobs.size(), 4u + 3u + 2u);
    ASSERT_EQ(printer.jobs.size(), twinPrinter.jobs.size());
    for (std::size_t job = 0; job < printer.jobs.size(); ++job) {
        EXPECT_EQ(printer.jobs[job].drawings, twinPrinter.jobs[job].drawings) << job;
        EXPECT_TRUE(printer.jobs[job].finished);
    }
    EXPECT_EQ(box()->text(), "1");
    EXPECT_EQ(form.worksheets().problems().records(), twin.worksheets().problems().records());
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(PreviewTest, ClosingThePreviewPrintsNothingButKeepsThePress) {
    whenPreviewShows([](PreviewDialog& d) { click(d, "CloseButton"); });
    pressBoth("BitBtn31", "2", true);
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(twinPrinter.jobs.size(), 4u);
    // The problems count as made once the button is pressed: the records must agree although twin
    // printed four jobs and form none.
    EXPECT_EQ(form.worksheets().problems().records(), twin.worksheets().problems().records());
    EXPECT_EQ(pdfFile.asked, 0);
}

TEST_F(PreviewTest, WithoutAPrinterThePreviewShowsThePaperAndPrintReportsIt) {
    printer.failOnPageSize = true;
    printer.failure = "デフォルトプリンタが存在しません";
    QString label;
    whenPreviewShows([&](PreviewDialog& d) {
        label = pageLabel(d);
        click(d, "PrintButton");
    });
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    EXPECT_EQ(label, "1 / 1");
    // The printer's failure text is reported with a full stop added.
    EXPECT_EQ(errors.texts,
              (std::vector<QString>{QStringLiteral("デフォルトプリンタが存在しません.")}));
    // The single sheet has 120 problems, and they stay recorded though it could not be printed.
    EXPECT_EQ(form.worksheets().problems().count(), 120);
}

TEST_F(PreviewTest, SavePdfWritesOneFileOfEveryPreviewedPage) {
    TempDir dir;
    pdfFile.answer = QString::fromStdString(dir.file("sheets.pdf").string());
    whenPreviewShows([](PreviewDialog& d) {
        click(d, "SavePdfButton");
        click(d, "CloseButton");
    });
    pressBoth("BitBtn21", "3", true);  // 80 problems a sheet
    EXPECT_TRUE(printer.jobs.empty()) << "saving prints nothing";
    EXPECT_EQ(pdfFile.asked, 1);
    EXPECT_TRUE(errors.texts.empty())
        << (errors.texts.empty() ? "" : errors.texts[0].toStdString());

    const std::string file = pdfFile.answer.toStdString();
    const CommandResult check = runCommand("qpdf --check " + file);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const CommandResult info = runCommand("pdfinfo " + file);
    // Three sheets and three answer sheets make 6 pages. The newline belongs to the search, so
    // that a count such as 60 does not match.
    EXPECT_NE(info.output.find("Pages:           6\n"), std::string::npos) << info.output;
    std::map<std::size_t, std::size_t> drawingsPerPage;
    for (const ImageDrawing& d : imageDrawings(file)) {
        ++drawingsPerPage[static_cast<std::size_t>(d.page)];
    }
    ASSERT_EQ(twinPrinter.jobs.size(), 6u);
    for (std::size_t job = 0; job < 6; ++job) {
        // Jobs are indexed from 0 and pages numbered from 1, so job 0 is compared with page 1. A
        // page without images reads as 0 from the map.
        EXPECT_EQ(drawingsPerPage[job + 1], twinPrinter.jobs[job].drawings.size()) << job;
    }

    // A question answered with nothing writes nothing.
    pdfFile.answer.clear();
    whenPreviewShows([](PreviewDialog& d) {
        click(d, "SavePdfButton");
        click(d, "CloseButton");
    });
    QTest::mouseClick(control("BitBtn21"), Qt::LeftButton);
    EXPECT_EQ(pdfFile.asked, 2);
    EXPECT_TRUE(errors.texts.empty());
}

// Notes whether a preview opens from now on, and closes any that does.
class PreviewWatch {
public:
    PreviewWatch() {
        m_timer.setInterval(5);
        // The timer also fires while a press is held up by a modal dialog, so a preview is seen
        // and closed before it can block the test for good.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        m_timer.start();
    }
    bool opened = false;

private:
    QTimer m_timer;
};

// Matches a whole label such as "12 / 50000 枚". The empty label left when no progress was ever
// seen does not match, so the check also proves that the dialog appeared.
const QRegularExpression kProgressText(QStringLiteral("^[0-9]+ / [0-9]+ 枚$"));

TEST_F(PreviewTest, PreparingAPreviewIsARunThatStopsWithoutShowingIt) {
    struct Case {
        const char* what;
        std::function<void(QProgressDialog&)> stop;
    };
    const Case cases[] = {
        {"Escape", [](QProgressDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"キャンセル",
         [](QProgressDialog& d) {
             for (QPushButton* b : d.findChildren<QPushButton*>()) {
                 if (b->text() == QStringLiteral("キャンセル"))
                     QTest::mouseClick(b, Qt::LeftButton);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stopped as soon as the progress shows (after half a second, or
        // later on a loaded machine): the most sheets a preview holds, which
        // an optimised build still takes over a second to prepare.
        QString label;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QProgressDialog* dialog = progressDialog();
            if (dialog == nullptr || !dialog->isVisible()) return;
            // Polling ends and the label is read before the run is stopped, because the dialog may
            // be gone afterwards and a further tick must not stop it twice.
            poll.stop();
            label = dialog->labelText();
            c.stop(*dialog);
        });
        poll.start();
        const PreviewWatch watch;
        box()->setText("50000");
        const auto pressed = std::chrono::steady_clock::now();
        QTest::mouseClick(control("BitBtn29"), Qt::LeftButton);  // mixed sheets of 80
        const auto spent = std::chrono::steady_clock::now() - pressed;
        // Events still queued are delivered here, so that a preview opening late would be noticed
        // by the watch.
        QApplication::processEvents();

        EXPECT_TRUE(kProgressText.match(label).hasMatch()) << label.toStdString();
        EXPECT_LT(spent, std::chrono::seconds(5)) << "stopped, not run to its end";
        EXPECT_FALSE(watch.opened);
        EXPECT_TRUE(errors.texts.empty()) << "a cancel is no error";
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(progressDialog(), nullptr);
    }
}

TEST_F(PreviewTest, ClosingTheWindowWhileAPreviewIsPreparedStopsItAndShowsNothing) {
    // Fires during the preparation, before the progress dialog is due at half a second, so closing
    // the window has to stop the run by itself. Were the preview ready sooner than 300 ms, the
    // watch would note it and the test would fail.
    QTimer::singleShot(300, [&] { form.close(); });
    const PreviewWatch watch;
    box()->setText("20000");
    QTest::mouseClick(control("BitBtn29"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(watch.opened);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(PreviewTest, MoreSheetsThanAPreviewHoldsAreRefusedBeforeTheFirst) {
    const PreviewWatch watch;
    // The largest 32-bit value, and the first count above the limit of 50000.
    for (const char* count : {"2147483647", "50001"}) {
        SCOPED_TRACE(count);
        errors.texts.clear();
        box()->setText(count);
        QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);  // mixed: as many sheets as typed
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_TRUE(errors.texts[0].startsWith(QStringLiteral("印刷前の確認は 50000 枚までです")))
            << errors.texts[0].toStdString();
    }
    EXPECT_FALSE(watch.opened);
    EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(PreviewTest, ASaveThatIsCancelledOrFailsLeavesNoFile) {
    struct Case {
        const char* what;
        const char* file;  // in the test's folder
        const char* sheets;
        bool cancel;
        bool reported;
    };
    const Case cases[] = {
        {"cancelled", "sheets.pdf", "50000", true, false},
        {"into a folder that is not there", "missing/sheets.pdf", "1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        errors.texts.clear();
        pdfFile.answer = QString::fromStdString(dir.file(c.file).string());
        // Cancelled as soon as the save's progress shows (after half a
        // second, or later on a loaded machine): the most sheets a preview
        // holds, which an optimised build takes over a second to save.
        QString label;
        QTimer poll;
        poll.setInterval(20);
        whenPreviewShows([&](PreviewDialog& d) {
            // Polling starts only once the preview is open; earlier it could take the progress of
            // preparing the preview for that of the save. It must start before the click on
            // SavePdfButton, which does not return until the save has ended.
            if (c.cancel) {
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    QProgressDialog* progress = progressDialog();
                    if (progress == nullptr || !progress->isVisible()) return;
                    poll.stop();
                    label = progress->labelText();
                    // Escape is sent to the preview, not to the progress dialog: it must cancel
                    // the save and leave the preview open, as checked below.
                    QTest::keyClick(&d, Qt::Key_Escape);
                });
                poll.start();
            }
            click(d, "SavePdfButton");
            EXPECT_TRUE(d.isVisible()) << "the preview stays open";
            click(d, "CloseButton");
        });
        box()->setText(c.sheets);
        QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);
        if (c.cancel) {
            EXPECT_TRUE(kProgressText.match(label).hasMatch()) << label.toStdString();
        }
        EXPECT_EQ(errors.texts.size(), c.reported ? 1u : 0u);
        for (const QString& text : errors.texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("枚のうち")))
                << "a file written whole or not at all has no sheets that got through: "
                << text.toStdString();
        }
        // Each case has a fresh folder, so anything found in it was left by this save.
        EXPECT_TRUE(std::filesystem::is_empty(dir.file(""))) << "no file, no part of one";
        EXPECT_TRUE(printer.jobs.empty());
    }
}

TEST_F(PreviewTest, ThePreviewFitsTheScreenItOpensOn) {
    QRect available;
    QRect dialogFrame;
    std::vector<QRect> buttons;
    whenPreviewShows([&](PreviewDialog& d) {
        // Measured while the dialog is open and compared after the press, when the dialog is
        // closed.
        available = d.screen()->availableGeometry();
        dialogFrame = d.frameGeometry();
        for (const char* name :
             {"PageLabel", "PrintButton", "SavePdfButton", "CloseButton", "NextPageButton"}) {
            auto* w = d.findChild<QWidget*>(QString::fromUtf8(name));
            // mapTo gives the place within the dialog; adding the top left of its geometry, which
            // leaves out the window frame, turns that into screen coordinates.
            buttons.push_back(
                QRect(w->mapTo(&d, QPoint(0, 0)) + d.geometry().topLeft(), w->size()));
        }
        const QWidget* page = d.findChild<QWidget*>(QStringLiteral("PreviewPage"));
        const QWidget* view = d.findChild<QScrollArea*>(QStringLiteral("PreviewArea"))->viewport();
        EXPECT_LE(page->height(), view->height()) << "the page is scaled to fit";
        EXPECT_LE(page->width(), view->width());
        click(d, "CloseButton");
    });
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    // Still empty if the preview never opened, in which case the comparisons below would mean
    // nothing.
    ASSERT_FALSE(available.isEmpty());
    // At most nine tenths of the height, frame included, with one pixel for rounding: 721 on an
    // available height of 800.
    EXPECT_LE(dialogFrame.height(), available.height() * 9 / 10 + 1);
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    EXPECT_TRUE(available.contains(dialogFrame)) << text(dialogFrame) << " on " << text(available);
    for (const QRect& b : buttons) {
        EXPECT_TRUE(available.contains(b)) << text(b) << " on " << text(available);
    }
}

}  // namespace
}  // namespace horomi
