/*
 * Checks that choices made in one window reach the next one through the settings file. The
 * fixture's form plays the first start and NextStart a later one with its own printer, error
 * report and kept queue, so what the user chose can get there only by way of the store. The
 * recording queue stands in for the printer's memory of a queue name: a test sets its fields by
 * hand to act out what a press would find.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <QCheckBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "app/sheet_count_box.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_fixture.h"

namespace horomi {
namespace {

// The kept queue of a printer that prints nowhere real: a test says which
// queue a press found gone.
class RecordingKeptQueue final : public KeptQueue {
public:
    void keepQueue(const std::string& queue) override { kept = queue; }
    std::string keptQueue() const override { return kept; }
    // Returns the name and clears it in one step, so a second call gives an empty string and the
    // report cannot repeat.
    std::string takeGoneQueue() override { return std::exchange(gone, std::string()); }
    std::string kept;
    std::string gone;
};

class ChoicesTest : public WindowTest {
protected:
    // A second start of the program on the same settings file.
    struct NextStart {
        NextStart(ChoicesTest& test)
            : window(test.random, test.pictures, printer, test.setup, errors) {
            window.rememberChoices(test.store, queue);
        }
        bool ticked(const char* name) {
            return window.findChild<QCheckBox*>(QString::fromUtf8(name))->isChecked();
        }
        RecordingSheetPrinter printer;
        RecordingErrorReport errors;
        RecordingKeptQueue queue;
        // Declared last: the window is built from members above it and is destroyed before them.
        MainWindow window;
    };

    QTemporaryDir config;
    SettingsStore store{config.filePath(QStringLiteral("horomi/horomi.ini"))};
    RecordingKeptQueue queue;
};

TEST_F(ChoicesTest, TheNextStartOpensOnTheChoicesButNotOnTheSheetCount) {
    form.rememberChoices(store, queue);
    EXPECT_FALSE(control<QCheckBox>("AnswerKeyBox")->isChecked()) << "no file yet: the defaults";
    control<QCheckBox>("AnswerKeyBox")->setChecked(true);
    control<QCheckBox>("PreviewBox")->setChecked(true);
    const QString file = config.filePath(QStringLiteral("sheet.pdf"));
    setup.choice = [&](QPrinter& p) {
        p.setOutputFileName(file);
        p.setPageSize(QPageSize(QPageSize::B5));
        p.setPageOrientation(QPageLayout::Landscape);
    };
    form.openPrinterSettings();
    box()->setText("7");

    // The first window is still open here, so its choices must be on file already, not written
    // when it closes.
    NextStart next(*this);
    EXPECT_TRUE(next.ticked("AnswerKeyBox"));
    EXPECT_TRUE(next.ticked("PreviewBox"));
    EXPECT_EQ(next.printer.settings().outputFileName(), file);
    EXPECT_EQ(next.printer.settings().pageLayout().pageSize().id(), QPageSize::B5);
    EXPECT_EQ(next.printer.settings().pageLayout().orientation(), QPageLayout::Landscape);
    // The 7 typed in the first window is not kept; the new one shows 1.
    EXPECT_EQ(next.window.findChild<SheetCountBox*>()->text(), "1");

    // A queue chosen instead of the file: kept by name, the settings untouched.
    control<QCheckBox>("PreviewBox")->setChecked(false);
    setup.choice = [](QPrinter& p) { p.setOutputFileName(QString()); };
    // Set by hand, because this recording queue does not follow the printer's settings.
    queue.kept = "classroom";
    form.openPrinterSettings();
    NextStart queueStart(*this);
    EXPECT_EQ(queueStart.queue.kept, "classroom");
    EXPECT_EQ(queueStart.printer.settings().outputFileName(), QString());
    EXPECT_FALSE(queueStart.ticked("PreviewBox"));

    // Only these keys are ever written: nothing of a login, no sheet count.
    QSettings written(store.file(), QSettings::IniFormat);
    const QStringList keys = written.allKeys();
    // printer/pdfFile was on file for the earlier start and must be gone again: save starts a
    // fresh file and skips empty values.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
              (QSet<QString>{"printer/queue", "printer/paper", "printer/orientation",
                             "window/answerKeys", "window/preview"}));
}

TEST_F(ChoicesTest, AGoneQueueIsReportedByTheNextPressOnceAndForgotten) {
    Choices kept;
    kept.queue = QStringLiteral("gone");
    // Ticked so that the end of the test can tell forgetting the queue from losing the whole file.
    kept.answerKeys = true;
    store.save(kept);
    form.rememberChoices(store, queue);
    EXPECT_EQ(queue.kept, "gone");
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    EXPECT_TRUE(errors.texts.empty()) << "the queue was there for this press";

    queue.kept.clear();  // as the printer does when a sheet finds the queue gone
    queue.gone = "gone";
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_TRUE(errors.texts[0].contains(QStringLiteral("「gone」")))
        << errors.texts[0].toStdString();
    // Three presses give two jobs each, 3 × 2 = 6, so the gone queue held none back.
    EXPECT_EQ(printer.jobs.size(), 6u) << "every press printed";
    EXPECT_EQ(store.load().queue, QString());
    EXPECT_TRUE(store.load().answerKeys);
}

}  // namespace
}  // namespace horomi
