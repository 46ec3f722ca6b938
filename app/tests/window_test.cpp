#include "main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "error_report.h"
#include "printer_setup.h"
#include "qt_glue.h"
#include "recording_error_report.h"
#include "recording_printer.h"
#include "sheet_count_box.h"
#include "window_controls.h"

namespace horomi {
namespace {

class RecordingSetup : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter& printer) override { opened.push_back(&printer); }
    std::vector<QPrinter*> opened;
};

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : random(clock), form(random, printer, setupPrinter, setup, errors) {
        random.reseedFromClock();
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    template <typename T = QWidget>
    T* control(std::string_view name) {
        T* widget = form.findChild<T*>(toQString(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    SheetCountBox* box() { return control<SheetCountBox>("SpinEdit5"); }
    std::size_t problemsOn(std::size_t job) const { return printer.count(job, PictureId::Image13); }

    SystemClock clock;
    RandomSource random;
    RecordingPrinter printer;
    QPrinter setupPrinter;
    RecordingSetup setup;
    RecordingErrorReport errors;
    TForm1 form;
};

TEST_F(WindowTest, RightAfterStart) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ホロミ　2010/11/06　Zarvik"));
    EXPECT_EQ(form.size(), QSize(983, 349));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(box()->text(), "1");
    EXPECT_EQ(form.worksheets().problems().nextFree, 1);
    EXPECT_EQ(form.worksheets().settings().counterDisplay, 0);
    EXPECT_EQ(form.worksheets().settings().rows, 10);
    EXPECT_EQ(form.worksheets().settings().columns, 3);
    EXPECT_EQ(QApplication::focusWidget(), control("BitBtn4"));
}

TEST_F(WindowTest, EveryVisibleControlAtItsPlace) {
    auto check = [&](std::string_view name, int left, int top, int width, int height) {
        QWidget* w = control(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(left, top, width, height)) << name;
        EXPECT_TRUE(w->isVisible()) << name;
    };
    for (const ControlLook& look : kLabels) {
        check(look.name, look.left, look.top, look.width, look.height);
        EXPECT_EQ(control<QLabel>(look.name)->text(), toQString(look.caption));
        EXPECT_EQ(control(look.name)->font().pixelSize(), look.pixelSize);
    }
    for (const ControlLook& look : kButtons) {
        check(look.name, look.left, look.top, look.width, look.height);
        EXPECT_EQ(control<QPushButton>(look.name)->text(), toQString(look.caption));
        EXPECT_EQ(control(look.name)->font().bold(), look.bold) << look.name;
    }
    check(kSheetCountBox.name, kSheetCountBox.left, kSheetCountBox.top, kSheetCountBox.width,
          kSheetCountBox.height);
    check(kDecoration.name, kDecoration.left, kDecoration.top, kDecoration.width, kDecoration.height);
    EXPECT_FALSE(control<QLabel>("Image16")->pixmap().isNull());
    EXPECT_FALSE(control<QPushButton>("BitBtn8")->icon().isNull());

    // Tab walks the buttons in their table order, then the box, then round.
    for (std::size_t i = 1; i < kButtons.size(); ++i) {
        EXPECT_EQ(control(kButtons[i - 1].name)->nextInFocusChain(), control(kButtons[i].name))
            << kButtons[i - 1].name;
    }
}

TEST_F(WindowTest, EnterAndSpaceOnTheFocusedButtonRunItsCommand) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(form.worksheets().problems().count(), 201);
    EXPECT_EQ(problemsOn(0), 20u);

    QTest::keyClick(control("BitBtn4"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control("BitBtn5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(form.worksheets().problems().count(), 201 + 246);
}

TEST_F(WindowTest, EveryWorksheetButtonRunsItsOwnCommand) {
    for (const WorksheetCommand& command : kWorksheetCommands) {
        SCOPED_TRACE(std::string(command.control));
        form.runHiddenControl("BitBtn50");  // empty the list
        printer.jobs.clear();
        EXPECT_EQ(control<QPushButton>(command.control)->text(), toQString(command.caption));
        QTest::mouseClick(control(command.control), Qt::LeftButton);
        EXPECT_EQ(form.worksheets().settings().rows, command.rows);
        EXPECT_EQ(form.worksheets().settings().columns, command.columns);
        EXPECT_EQ(form.worksheets().problems().count(), command.problemCount());
        ASSERT_EQ(printer.jobs.size(), 1u);
        EXPECT_EQ(problemsOn(0), static_cast<std::size_t>(command.rows * command.columns));
    }
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(WindowTest, MixedButtonsPrintTheirSizes) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"BitBtn25", 20}, {"BitBtn26", 30}, {"BitBtn27", 45}, {"BitBtn28", 60}, {"BitBtn29", 80}};
    for (const auto& [name, total] : cases) {
        printer.jobs.clear();
        box()->setText("2");
        QTest::mouseClick(control(name), Qt::LeftButton);
        ASSERT_EQ(printer.jobs.size(), 2u) << name;
        EXPECT_EQ(problemsOn(1), total) << name;
        EXPECT_EQ(box()->text(), "1");
        EXPECT_EQ(form.worksheets().settings().mixSizeIndex, 1);
    }
}

TEST_F(WindowTest, APrinterErrorIsReportedOnceAndTheWindowGoesOn) {
    printer.failOnPageSize = true;
    printer.failure = "デフォルトプリンタが存在しません";
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], QStringLiteral("デフォルトプリンタが存在しません."));
    EXPECT_EQ(form.worksheets().problems().count(), 120);
    EXPECT_EQ(form.worksheets().settings().rows, 10);

    printer.failOnPageSize = false;
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(errors.texts.size(), 1u);
}

TEST(ErrorReportText, AppendsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(errorReportText(QStringLiteral("abc")), QStringLiteral("abc."));
    EXPECT_EQ(errorReportText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(errorReportText(QStringLiteral("(x)")), QStringLiteral("(x)"));
    EXPECT_EQ(errorReportText(QStringLiteral("ok!")), QStringLiteral("ok!"));
    EXPECT_EQ(errorReportText(QString()), QString());
}

TEST_F(WindowTest, TheSheetCountBoxFollowsItsEditingRules) {
    SheetCountBox* b = box();
    b->setFocus();
    auto type = [&](const char* keys) {
        b->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(b, QString::fromUtf8(keys));
    };
    type("3");
    EXPECT_EQ(b->text(), "3");
    type("x2a");  // letters are refused
    EXPECT_EQ(b->text(), "2");
    type("-1.5");
    EXPECT_EQ(b->text(), "-1.5");
    QTest::keyClick(b, Qt::Key_Return);  // refused
    EXPECT_EQ(b->text(), "-1.5");
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_EQ(b->text(), "1");
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_EQ(b->text(), "2");
    b->setText("0");
    QTest::keyClick(b, Qt::Key_Down);
    EXPECT_EQ(b->text(), "-1");

    QApplication::clipboard()->setText(QStringLiteral("zwölf"));
    b->findChild<QLineEdit*>()->selectAll();
    b->findChild<QLineEdit*>()->paste();
    EXPECT_EQ(b->text(), "zwölf");
    control("BitBtn5")->setFocus();  // leaving the box changes nothing
    EXPECT_EQ(b->text(), "zwölf");
    b->stepBy(1);
    EXPECT_EQ(b->text(), "1");
}

TEST_F(WindowTest, PrinterSettingsOpenTheSetupOnTheProgramsPrinter) {
    QTest::mouseClick(control("BitBtn8"), Qt::LeftButton);
    ASSERT_EQ(setup.opened.size(), 1u);
    EXPECT_EQ(setup.opened[0], &setupPrinter);
    EXPECT_TRUE(form.runHiddenControl("Button1"));
    EXPECT_EQ(setup.opened.size(), 2u);
}

TEST_F(WindowTest, HiddenControlsRunTheirOperations) {
    for (const char* name : {"Button2", "Button3", "Button4", "Button5", "Button6", "Button7",
                             "Button8", "Button9", "Button10", "Button11"}) {
        EXPECT_TRUE(form.runHiddenControl(name));
    }
    EXPECT_EQ(form.worksheets().problems().count(), 1098);
    EXPECT_TRUE(form.runHiddenControl("Button14"));
    EXPECT_TRUE(form.runHiddenControl("BitBtn50"));
    EXPECT_EQ(form.worksheets().problems().count(), 0);
    EXPECT_TRUE(form.runHiddenControl("BitBtn3"));
    EXPECT_EQ(form.worksheets().problems().records[999].eq, CodeEquals);
    EXPECT_TRUE(form.runHiddenControl("BitBtn2"));
    EXPECT_EQ(form.worksheets().glyphs().CurrentGlyph,
              &form.worksheets().glyphs().picture(PictureId::Image10));
    EXPECT_TRUE(form.runHiddenControl("Button15"));
    box()->setText("1");
    EXPECT_TRUE(form.runHiddenControl("BitBtn1"));
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_FALSE(form.runHiddenControl("Button99"));
}

TEST_F(WindowTest, MaximisingEnlargesTheNavyAreaAndKeepsEveryControl) {
    EXPECT_EQ(form.maximumSize(), QSize(983, 349)) << "the frame cannot be dragged to another size";
    // The offscreen screen is smaller than the window, so what is checked is
    // that maximising lifts the size limit and restoring puts it back.
    form.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(control("BitBtn29")->geometry(), QRect(335, 276, 49, 41));
    form.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(form.maximumSize(), QSize(983, 349));
    EXPECT_EQ(form.size(), QSize(983, 349));
}

}  // namespace
}  // namespace horomi
