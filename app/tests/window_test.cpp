/*
 * Drives the main window through its own widgets and checks what comes out: recorded print jobs,
 * reported error texts, the problem list and the settings. The fixture makes a new window for each
 * test, and a click on a print button returns once its run has ended, so checks after the click
 * see the finished result. Sheets go out on another thread, where the onBeginDoc hook runs too; a
 * test that acts in the middle of a run therefore posts to the window's thread or arms a timer
 * before the click. Problems read off sheets are traced to families by an index of the families'
 * own output.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "app/login_dialog.h"
#include "app/preview_dialog.h"
#include "app/print_run.h"
#include "app/sheet_count_box.h"
#include "app/tests/window_fixture.h"
#include "app/wait_off_thread.h"
#include "printing/error.h"
#include "printing/testing/sheet_reading.h"
#include "printing/worksheet_layout.h"
#include "problems/problem_families.h"

namespace horomi {
namespace {

// The caption of the family a problem belongs to.
std::string_view familyCaptionOf(const ProblemRecord& r) {
    // Built once, on the first call, and kept for the later ones. The key is the two operators and
    // three numbers of a problem, which is what can be read back from a sheet. The values are
    // views of the captions in kProblemFamilies, not copies.
    static const std::map<
        std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>,
        std::string_view>
        index = [] {
            std::map<
                std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>,
                std::string_view>
                m;
            for (const ProblemFamily& f : kProblemFamilies) {
                // A new list for each family, so that records 0 to count() - 1 hold that family's
                // problems and no others.
                ProblemList list;
                f.run(list);
                for (std::int32_t i = 0; i < list.count(); ++i) {
                    const ProblemRecord& p = list.records()[static_cast<std::size_t>(i)];
                    // Assignment overwrites: a problem that two families both made would carry the
                    // caption of the later one.
                    m[{p.num1, p.op1, p.num2, p.op2, p.num3}] = f.caption;
                }
            }
            return m;
        }();
    const auto it = index.find({r.num1, r.op1, r.num2, r.op2, r.num3});
    // An unknown problem gives "?" instead of failing here. No family has that caption in the sets
    // the tests expect, so it shows up as a difference in the comparison.
    return it == index.end() ? std::string_view("?") : it->second;
}

TEST_F(WindowTest, RightAfterStart) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ホロミ　2010/11/06　Zarvik"));
    EXPECT_EQ(form.size(), QSize(983, 349));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(box()->text(), "1");
    EXPECT_EQ(form.worksheets().problems().nextFree(), 1);
    EXPECT_EQ(form.worksheets().problems().counterDisplay(), 0);
    EXPECT_EQ(form.worksheets().settings().rows, 10);
    EXPECT_EQ(form.worksheets().settings().columns, 3);
    // The keyboard tests below rely on this starting point. There is a focus widget to ask for
    // because the fixture has shown and activated the window before the test body runs.
    EXPECT_EQ(QApplication::focusWidget(), control("BitBtn4"));
}

// Goes through a table of chosen controls, then the whole tab order. A null family in the table
// skips the font checks and a null caption skips the text checks, so a picture or the spin box can
// share the table with labels and buttons.
TEST_F(WindowTest, ControlsStandWhereTheUserSeesThem) {
    struct Seen {
        const char* name;
        QRect place;
        const char* caption;  // nullptr: not a text control
        const char* family;   // the font asked for
        int pixelSize;
        bool bold;
        QColor colour;
    };
    const QColor white(255, 255, 255), yellow(255, 255, 0), navy(0, 0, 128);
    const Seen seen[] = {
        {"Label5", {34, 13, 292, 33}, "ホロミ", "Tahoma", 27, true, white},
        {"Label1", {26, 68, 50, 29}, "＋＋", "Tahoma", 24, true, white},
        {"Label6", {26, 275, 50, 29}, "混合", "Tahoma", 24, true, white},
        {"Label7", {688, 319, 267, 13}, "ホロミ　2010/11/06　Zarvik", "Tahoma", 11, false, yellow},
        {"Label8", {772, 278, 38, 19}, "枚数", "ＭＳ Ｐゴシック", 19, false, white},
        {"BitBtn4", {95, 68, 49, 41}, "20", "Tahoma", 19, true, navy},
        {"BitBtn8", {816, 19, 153, 25}, "プリンタ設定", "Tahoma", 13, false, navy},
        {"BitBtn29", {335, 276, 49, 41}, "80", "Tahoma", 19, true, navy},
        {"BitBtn31", {420, 120, 85, 41}, "9-2-2 20", "Tahoma", 13, true, navy},
        {"BitBtn49", {768, 172, 33, 41}, "30", "Tahoma", 13, true, navy},
        {"SpinEdit5", {816, 280, 121, 22}, nullptr, "Tahoma", 11, false, navy},
        {"Image16", {815, 60, 153, 153}, nullptr, nullptr, 0, false, {}},
    };
    for (const Seen& want : seen) {
        SCOPED_TRACE(want.name);
        QWidget* w = control(want.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), want.place);
        EXPECT_TRUE(w->isVisible());
        if (want.family != nullptr) {
            EXPECT_EQ(w->font().family(), QString::fromUtf8(want.family));
            EXPECT_EQ(w->font().pixelSize(), want.pixelSize);
            EXPECT_EQ(w->font().bold(), want.bold);
        }
        // A label draws its text in the WindowText role and a button in ButtonText, so the same
        // wanted colour is looked up in a different place for each kind of control.
        if (auto* label = qobject_cast<QLabel*>(w); label && want.caption) {
            EXPECT_EQ(label->text(), QString::fromUtf8(want.caption));
            EXPECT_EQ(label->palette().color(QPalette::WindowText), want.colour);
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(want.caption));
            EXPECT_EQ(button->palette().color(QPalette::ButtonText), want.colour);
        }
    }
    // The spin box matches neither cast in the loop, so its text colour is checked separately, in
    // the Text role.
    EXPECT_EQ(box()->palette().color(QPalette::Text), navy);
    EXPECT_FALSE(control<QLabel>("Image16")->pixmap().isNull());
    EXPECT_FALSE(control<QPushButton>("BitBtn8")->icon().isNull());
    // BitBtn4 to BitBtn49 without a gap make 46 buttons, the same number as in the tab order
    // below. A push button added to the window must be added to that order too.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 46);

    // Tab walks the rows of the left block, the printer settings among them,
    // then the family buttons, then the box, and round again.
    const char* order[] = {"BitBtn4",  "BitBtn5",  "BitBtn6",  "BitBtn7",  "BitBtn8",  "BitBtn9",
                           "BitBtn10", "BitBtn11", "BitBtn12", "BitBtn13", "BitBtn14", "BitBtn15",
                           "BitBtn16", "BitBtn17", "BitBtn18", "BitBtn19", "BitBtn20", "BitBtn21",
                           "BitBtn22", "BitBtn23", "BitBtn24", "BitBtn25", "BitBtn26", "BitBtn27",
                           "BitBtn28", "BitBtn29", "BitBtn30", "BitBtn31", "BitBtn32", "BitBtn33",
                           "BitBtn34", "BitBtn35", "BitBtn36", "BitBtn37", "BitBtn39", "BitBtn40",
                           "BitBtn38", "BitBtn41", "BitBtn42", "BitBtn43", "BitBtn44", "BitBtn45",
                           "BitBtn46", "BitBtn47", "BitBtn48", "BitBtn49"};
    // Compares neighbours pair by pair, so a failure names the button after which the chain goes
    // wrong. BitBtn39 and BitBtn40 stand before BitBtn38 because the wide "20" buttons of the
    // families come first and the narrow "30" buttons after them.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_EQ(control(order[i - 1])->nextInFocusChain(), control(order[i])) << order[i - 1];
    }
    QWidget* afterLast = control("BitBtn49")->nextInFocusChain();
    // The spin box is made of several widgets, and the chain may enter it at the box itself or at
    // a child such as its line edit. Either one counts as reaching the box.
    EXPECT_TRUE(afterLast == box() || afterLast->parentWidget() == box());
}

TEST_F(WindowTest, EnterAndSpaceOnTheFocusedButtonRunItsCommand) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(printer.jobs.size(), 1u);
    // The 201 problems are the whole stock of the plus-plus row, not what was printed: the single
    // sheet shows 20 of them.
    EXPECT_EQ(form.worksheets().problems().count(), 201);
    EXPECT_EQ(problemsOn(0), 20u);

    QTest::keyClick(control("BitBtn4"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control("BitBtn5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(printer.jobs.size(), 2u);
    // A press adds its problems to those already in the list, so the minus-minus row's 246 come on
    // top of the first 201 and make 447.
    EXPECT_EQ(form.worksheets().problems().count(), 201 + 246);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(printer.jobs.size(), 3u) << "Enter of the keypad";
}

TEST_F(WindowTest, EachWorksheetButtonPrintsWhatItsCaptionAndRowSay) {
    // What a user reads off the window: the caption, and for the left block
    // the operator pattern of its row; for a narrow "30" the family of the
    // wide button beside it.
    struct Button {
        const char* name;
        const char* caption;
        int perSheet;
        int columns;
        std::set<std::string_view> families;
    };
    // One set for each row of the left block, shared by the five sizes in that row. The sets hold
    // views, but they are ordered and compared by their characters, so literals here match the
    // captions that familyCaptionOf returns.
    const std::set<std::string_view> plusPlus{"2+2+2", "9+1+2"},
        minusMinus{"9-2-2", "10-2-2", "12-2-2"}, minusPlus{"9-3+2", "10-3+2", "12-2+2"},
        plusMinus{"3+3-2", "9+1-2"};
    const Button buttons[] = {
        {"BitBtn4", "20", 20, 2, plusPlus},           {"BitBtn9", "30", 30, 3, plusPlus},
        {"BitBtn13", "45", 45, 3, plusPlus},          {"BitBtn17", "60", 60, 4, plusPlus},
        {"BitBtn21", "80", 80, 4, plusPlus},          {"BitBtn5", "20", 20, 2, minusMinus},
        {"BitBtn10", "30", 30, 3, minusMinus},        {"BitBtn14", "45", 45, 3, minusMinus},
        {"BitBtn18", "60", 60, 4, minusMinus},        {"BitBtn22", "80", 80, 4, minusMinus},
        {"BitBtn6", "20", 20, 2, minusPlus},          {"BitBtn11", "30", 30, 3, minusPlus},
        {"BitBtn15", "45", 45, 3, minusPlus},         {"BitBtn19", "60", 60, 4, minusPlus},
        {"BitBtn23", "80", 80, 4, minusPlus},         {"BitBtn7", "20", 20, 2, plusMinus},
        {"BitBtn12", "30", 30, 3, plusMinus},         {"BitBtn16", "45", 45, 3, plusMinus},
        {"BitBtn20", "60", 60, 4, plusMinus},         {"BitBtn24", "80", 80, 4, plusMinus},
        {"BitBtn30", "2+2+2 20", 20, 2, {"2+2+2"}},   {"BitBtn38", "30", 30, 3, {"2+2+2"}},
        {"BitBtn31", "9-2-2 20", 20, 2, {"9-2-2"}},   {"BitBtn41", "30", 30, 3, {"9-2-2"}},
        {"BitBtn32", "9-3+2 20", 20, 2, {"9-3+2"}},   {"BitBtn42", "30", 30, 3, {"9-3+2"}},
        {"BitBtn33", "3+3-2 20", 20, 2, {"3+3-2"}},   {"BitBtn43", "30", 30, 3, {"3+3-2"}},
        {"BitBtn34", "9+1+2 20", 20, 2, {"9+1+2"}},   {"BitBtn44", "30", 30, 3, {"9+1+2"}},
        {"BitBtn35", "10-2-2 20", 20, 2, {"10-2-2"}}, {"BitBtn45", "30", 30, 3, {"10-2-2"}},
        {"BitBtn36", "10-3+2 20", 20, 2, {"10-3+2"}}, {"BitBtn46", "30", 30, 3, {"10-3+2"}},
        {"BitBtn37", "9+1-2 20", 20, 2, {"9+1-2"}},   {"BitBtn47", "30", 30, 3, {"9+1-2"}},
        {"BitBtn39", "12-2-2 20", 20, 2, {"12-2-2"}}, {"BitBtn48", "30", 30, 3, {"12-2-2"}},
        {"BitBtn40", "12-2+2 20", 20, 2, {"12-2+2"}}, {"BitBtn49", "30", 30, 3, {"12-2+2"}},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        // Presses add to the list, so without this the problems of the buttons tried before would
        // still be in it when the next one prints.
        form.runHiddenControl("BitBtn50");  // empty the list
        printer.jobs.clear();
        box()->setText("50");  // every sheet the press can fill
        EXPECT_EQ(control<QPushButton>(b.name)->text(), QString::fromUtf8(b.caption));
        QTest::mouseClick(control(b.name), Qt::LeftButton);
        ASSERT_GE(printer.jobs.size(), 1u);
        std::set<std::string_view> families;
        for (const RecordingPrinter::Job& job : printer.jobs) {
            for (const ProblemRecord& p : readSheet(job).problems)
                families.insert(familyCaptionOf(p));
        }
        // Equality works in both directions: a family that does not belong to the button fails,
        // and so does one of its families that is on none of the sheets.
        EXPECT_EQ(families, b.families) << "every problem of the press, read off its sheets";
        const ReadSheet first = readSheet(printer.jobs[0]);
        EXPECT_EQ(first.problems.size(), static_cast<std::size_t>(b.perSheet));
        // The layout is judged from positions on the sheet: the equals signs stand at as many
        // different left edges as there are columns. For "45" that is 3 columns, and the next
        // check wants 45 / 3 = 15 rows.
        EXPECT_EQ(first.equalsLefts.size(), static_cast<std::size_t>(b.columns));
        EXPECT_EQ(first.rowTops.size(), static_cast<std::size_t>(b.perSheet / b.columns));
    }
    EXPECT_TRUE(errors.texts.empty());
}

// Prints two sheets for each size and reads the second, so that a full sheet with all the families
// is needed after the first one too. Afterwards the sheet count must stand at 1 again.
TEST_F(WindowTest, MixedButtonsPrintTheirSizes) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"BitBtn25", 20}, {"BitBtn26", 30}, {"BitBtn27", 45}, {"BitBtn28", 60}, {"BitBtn29", 80}};
    for (const auto& [name, total] : cases) {
        printer.jobs.clear();
        box()->setText("2");
        QTest::mouseClick(control(name), Qt::LeftButton);
        ASSERT_EQ(printer.jobs.size(), 2u) << name;
        EXPECT_EQ(problemsOn(1), total) << name;
        std::set<std::string_view> families;
        for (const ProblemRecord& p : readSheet(printer.jobs[1]).problems)
            families.insert(familyCaptionOf(p));
        EXPECT_EQ(families.size(), 10u) << name << ": every family on a mixed sheet";
        EXPECT_EQ(box()->text(), "1");
        EXPECT_EQ(form.worksheets().settings().mixSizeIndex, 1);
    }
}

// The failure is raised when the page height is asked for. It must reach the error report once,
// with a full stop added to the printer's text, and must leave the window able to print.
TEST_F(WindowTest, APrinterErrorIsReportedOnceAndTheWindowGoesOn) {
    printer.failOnPageSize = true;
    printer.failure = "デフォルトプリンタが存在しません";
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], QStringLiteral("デフォルトプリンタが存在しません."));
    // The 120 problems of 9-2-2 are in the list although nothing was printed: the list is filled
    // before the printer is asked for its page, and the failure does not empty it again.
    EXPECT_EQ(form.worksheets().problems().count(), 120);
    EXPECT_EQ(form.worksheets().settings().rows, 10);

    // With the switch off the same button prints. One job in total shows that the failed press
    // recorded none, and the error count stays at the one from before.
    printer.failOnPageSize = false;
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(errors.texts.size(), 1u);
}

TEST_F(WindowTest, TheSheetCountBoxFollowsItsEditingRules) {
    SheetCountBox* b = box();
    b->setFocus();
    // Selects the old text first, so the keys typed replace it instead of being added to it.
    auto type = [&](const char* keys) {
        b->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(b, QString::fromUtf8(keys));
    };
    type("3");
    EXPECT_EQ(b->text(), "3");
    type("x2a");  // letters are refused
    EXPECT_EQ(b->text(), "2");
    // A minus sign and a point are accepted while typing, so the box can hold text that is not a
    // whole number. Checking the result is left to whoever reads it.
    type("-1.5");
    EXPECT_EQ(b->text(), "-1.5");
    QTest::keyClick(b, Qt::Key_Return);  // refused
    EXPECT_EQ(b->text(), "-1.5");
    QTest::keyClick(b, Qt::Key_Up);
    // Text that cannot be read as a whole number counts as 0 for a step, so "-1.5" goes up to 0 +
    // 1 = 1. Had it been cut to -1, the step would have given 0.
    EXPECT_EQ(b->text(), "1");
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_EQ(b->text(), "2");
    b->setText("0");
    QTest::keyClick(b, Qt::Key_Down);
    // Stepping has no floor at 0 or 1: the box goes on into the negative numbers.
    EXPECT_EQ(b->text(), "-1");

    QApplication::clipboard()->setText(QStringLiteral("zwölf"));
    b->findChild<QLineEdit*>()->selectAll();
    // Pasting does not go through the refusal of letters that typing does, so the word arrives
    // whole.
    b->findChild<QLineEdit*>()->paste();
    EXPECT_EQ(b->text(), "zwölf");
    control("BitBtn5")->setFocus();  // leaving the box changes nothing
    EXPECT_EQ(b->text(), "zwölf");
    b->stepBy(1);
    // The same rule as for "-1.5": the word counts as 0, and one step up makes it 1.
    EXPECT_EQ(b->text(), "1");
}

// Sends text into the box by three ways, since each has its own path through the widget, and then
// prints with what the box holds. The number of jobs shows how the program read the text, which
// can differ from what the box displays.
TEST_F(WindowTest, WhatReachesTheSheetCountBoxAndHowManySheetsItPrints) {
    enum class Way { Typed, Committed, Pasted };
    struct Case {
        Way way;
        const char* input;
        const char* text;  // the box's text afterwards
        std::size_t sheets;
    };
    // Refusal differs by way. Typing is judged key by key, so "4x" leaves "4" and prints four
    // sheets. A committed text is taken or refused in one piece, so "2三" leaves nothing. Pasted
    // text stays, with full-width characters narrowed: "－４" becomes "-4". An empty box, a negative
    // number and text that cannot be read print no sheet and are not replaced by 1.
    const Case cases[] = {
        {Way::Typed, "3", "3", 3},
        {Way::Typed, "３", "3", 3},  // an input method in full-width mode
        {Way::Typed, "＋２", "+2", 2},
        {Way::Typed, "－１", "-1", 0},
        {Way::Typed,
         "\u2212"
         "1",
         "-1", 0},
        {Way::Typed, "٣", "", 0},  // a digit, but not one the reading rule reads
        {Way::Typed, "4x", "4", 4},
        {Way::Committed, "５", "5", 5},
        {Way::Committed, "1", "1", 1},
        {Way::Committed, "さん", "", 0},
        {Way::Committed, "٣", "", 0},
        {Way::Committed, "2三", "", 0},  // refused as a whole
        {Way::Pasted, "４", "4", 4},
        {Way::Pasted, "－４", "-4", 0},
        {Way::Pasted, "zwölf６", "zwölf6", 0},  // other text stays as it is
        {Way::Pasted, "٣", "٣", 0},
    };
    SheetCountBox* b = box();
    QLineEdit* edit = b->findChild<QLineEdit*>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        b->setFocus();
        // Starts each case from an empty box, so that a refused input shows as empty text and not
        // as the result of the case before.
        b->setText("");
        const QString input = QString::fromUtf8(c.input);
        switch (c.way) {
            case Way::Typed:
                for (const QChar ch : input) {
                    // Built by hand, one event for each character and with the character as its
                    // text. This brings in full-width digits and the Arabic digit, for which no
                    // ordinary key of the test helper stands.
                    QKeyEvent press(QEvent::KeyPress, ch.unicode(), Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(b, &press);
                }
                break;
            case Way::Committed: {
                // An input method first shows its text as a preedit and then commits it. The
                // commit event carries no preedit, which ends the composition; only the committed
                // string may count, so "５" must give one 5 and not two.
                QInputMethodEvent composing(input, {});
                QApplication::sendEvent(b, &composing);
                QInputMethodEvent commit;
                commit.setCommitString(input);
                QApplication::sendEvent(b, &commit);
                break;
            }
            case Way::Pasted:
                QApplication::clipboard()->setText(input);
                edit->paste();
                break;
        }
        EXPECT_EQ(b->text(), c.text);

        // Starts from an empty list again. BitBtn31 then brings 120 problems and prints 20 on a
        // sheet, so the largest count in the table, 5 sheets, needs 100 of them and never runs
        // short.
        form.runHiddenControl("BitBtn50");
        printer.jobs.clear();
        QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
        // For the cases with 0 sheets the press must simply print nothing; the window is used
        // again for the next case.
        EXPECT_EQ(printer.jobs.size(), c.sheets);
    }

    // A page is one step, as an arrow key and a wheel notch are.
    b->setText("1");
    QTest::keyClick(b, Qt::Key_PageUp);
    EXPECT_EQ(b->text(), "2");
    b->setText("0");
    QTest::keyClick(b, Qt::Key_PageDown);
    EXPECT_EQ(b->text(), "-1");
    // Qt gives wheel angles in eighths of a degree, so 120 is 15 degrees, one notch of an ordinary
    // wheel. Turned away from the user it steps up, here from -1 to 0.
    QWheelEvent notch(QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(b, &notch);
    EXPECT_EQ(b->text(), "0");
}

TEST_F(WindowTest, AChoiceInThePrinterSettingsReachesTheSheets) {
    setup.choice = [](QPrinter& p) { p.setPageOrientation(QPageLayout::Landscape); };
    QTest::mouseClick(control("BitBtn8"), Qt::LeftButton);
    ASSERT_EQ(setup.opened.size(), 1u);
    // Compares addresses: the dialog has to work on the very QPrinter that the sheets take their
    // page from, since a change made to another one would never reach them.
    EXPECT_EQ(setup.opened[0], &printer.settings());

    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    ASSERT_EQ(printer.jobs.size(), 1u);
    const std::int32_t width = printer.pageWidth();
    const std::int32_t height = printer.pageHeight();
    EXPECT_GT(width, height) << "landscape";
    // Computes the expected layout from the page as it is now, with 10 rows and 2 columns for the
    // 20 problems of this button. The name label is the first drawing of a sheet, so its place
    // shows which page size the run used.
    const WorksheetLayout layout = computeWorksheetLayout(width, height, 10, 2);
    EXPECT_EQ(printer.jobs[0].drawings.at(0).rect, nameLabelRect(layout));

    // With no choice set, opening the dialog is only recorded and the page stays as it is. Button1
    // must open the same dialog as the visible button, hence two openings in total.
    setup.choice = nullptr;
    EXPECT_TRUE(form.runHiddenControl("Button1"));
    EXPECT_EQ(setup.opened.size(), 2u);
}

// These operations have no visible button and are reached by name. The order matters: each check
// builds on the state that the calls before it left.
TEST_F(WindowTest, HiddenControlsRunTheirOperations) {
    for (const char* name : {"Button2", "Button3", "Button4", "Button5", "Button6", "Button7",
                             "Button8", "Button9", "Button10", "Button11"}) {
        EXPECT_TRUE(form.runHiddenControl(name));
    }
    // Ten buttons add their problems one after another without emptying the list between them, so
    // 1098 is the sum of all ten.
    EXPECT_EQ(form.worksheets().problems().count(), 1098);
    EXPECT_TRUE(form.runHiddenControl("Button14"));
    EXPECT_TRUE(form.runHiddenControl("BitBtn50"));
    EXPECT_EQ(form.worksheets().problems().count(), 0);
    EXPECT_TRUE(form.runHiddenControl("BitBtn3"));
    // The list was emptied just before, so this reads the record array directly, at index 999, and
    // not a problem that one of the ten buttons put there.
    EXPECT_EQ(form.worksheets().problems().records()[999].eq, CodeEquals);
    EXPECT_TRUE(form.runHiddenControl("BitBtn2"));
    // Compares addresses, not images: the selection has to point into the window's own glyph set,
    // and an equal picture from elsewhere would not do.
    EXPECT_EQ(form.worksheets().glyphSelection().glyph,
              &form.worksheets().glyphs().picture(PictureId::Digit0));
    EXPECT_TRUE(form.runHiddenControl("Button15"));
    box()->setText("1");
    EXPECT_TRUE(form.runHiddenControl("BitBtn1"));
    EXPECT_EQ(printer.jobs.size(), 1u);
    // A name that belongs to no control is answered with false, so a mistyped name in a test
    // cannot pass for an operation that ran.
    EXPECT_FALSE(form.runHiddenControl("Button99"));
}

TEST_F(WindowTest, MaximisingEnlargesTheNavyAreaAndKeepsEveryControl) {
    // The window can be maximised (no maximum size, which would grey that out),
    // while a dragged frame can only come back to the same size: from the
    // base size it grows in steps larger than any screen.
    EXPECT_EQ(form.minimumSize(), QSize(983, 349));
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->baseSize(), QSize(983, 349));
    // A resize by hand moves in whole steps from the base size. From a width of 983 the next one
    // is therefore beyond 983 + 8192 = 9175 pixels.
    EXPECT_GT(form.windowHandle()->sizeIncrement().width(), 8192);
    EXPECT_GT(form.windowHandle()->sizeIncrement().height(), 8192);

    // The offscreen screen is smaller than the window, so what is checked
    // here is that the controls stay and the size comes back.
    form.showMaximized();
    // A change of window state may arrive as events; they are handled here before the state and
    // the places are read.
    QApplication::processEvents();
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(control("BitBtn29")->geometry(), QRect(335, 276, 49, 41));
    EXPECT_EQ(control("Label7")->geometry(), QRect(688, 319, 267, 13));
    form.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(983, 349));
}

// Both timers are armed before the click, because the click does not return until the run is over.
// They fire during it, since the window's thread keeps handling events while another thread
// prints.
TEST_F(WindowTest, ALongRunShowsItsProgressAndEscapeCancelsItBetweenSheets) {
    printer.sheetTime = std::chrono::milliseconds(40);  // 50 sheets: two seconds
    QString label;
    // Starts with the value that fails, so the check also fails if the first timer never gets to
    // run.
    bool shownEarly = true;
    QTimer::singleShot(300, [&] { shownEarly = progressDialog() != nullptr; });
    QTimer::singleShot(900, [&] {
        QProgressDialog* dialog = progressDialog();
        // An ASSERT inside a lambda leaves only the lambda. The run would then go on to its end,
        // and the checks on the label and on the number of jobs would fail as well.
        ASSERT_NE(dialog, nullptr) << "no progress shown after 0.9 s";
        label = dialog->labelText();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    box()->setText("50");
    QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);  // mixed "20"

    EXPECT_FALSE(shownEarly) << "the dialog waits half a second";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+ / 50 枚$")).match(label).hasMatch())
        << label.toStdString();
    EXPECT_GE(printer.jobs.size(), 5u);
    // At 40 ms a sheet, Escape after 900 ms comes at about the 22nd sheet. The limits of 5 and 50
    // leave wide room for a slow machine and still tell a cancelled run from a complete one.
    EXPECT_LT(printer.jobs.size(), 50u) << "no sheet starts after cancel";
    EXPECT_EQ(printer.finishedJobs(), printer.jobs.size()) << "the sheet under way is finished";
    EXPECT_TRUE(errors.texts.empty()) << "cancel is no error";
    EXPECT_EQ(box()->text(), "1");
    // A cancelled run leaves the window as a finished one does: the sheet count is back at 1 and
    // the size index at 1, as in the test of the mixed buttons.
    EXPECT_EQ(form.worksheets().settings().mixSizeIndex, 1);
    EXPECT_EQ(form.worksheets().problems().count(), 20);
    EXPECT_EQ(progressDialog(), nullptr);
}

TEST_F(WindowTest, CancelNeverSeparatesASheetFromItsAnswerSheet) {
    control<QCheckBox>("AnswerKeyBox")->setChecked(true);
    printer.onBeginDoc = [&](int job) {
        // The hook gets the number of jobs recorded so far. Jobs 0 to 3 are two sheets with their
        // keys, so job 4 is the third sheet and job 5 its key.
        if (job != 4) return;  // the third sheet: jobs go sheet, key, sheet, key, ...
        // The blocking call holds the run's thread until the window has handled Escape, so the
        // cancel is certain to be in before the sheet goes on. It works only from another thread
        // than the window's; from the window's own it would wait for itself.
        QMetaObject::invokeMethod(
            &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); }, Qt::BlockingQueuedConnection);
    };
    box()->setText("10");
    QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);
    printer.onBeginDoc = nullptr;

    EXPECT_EQ(printer.jobs.size(), 6u) << "the sheet under way goes out with its key, no more";
    // Job 5, the last one, must be the key of the sheet that was under way when the cancel came.
    EXPECT_EQ(printer.count(5, PictureId::AnswerLabel), 1u);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(WindowTest, InputDuringARunIsDroppedNotReplayedAfterIt) {
    printer.sheetTime = std::chrono::milliseconds(20);
    printer.onBeginDoc = [&](int sheet) {
        // At 20 ms a sheet, the sixth one begins after about 100 ms, well before the half second
        // that the progress dialog waits. The input therefore meets the window itself with no
        // dialog in front of it.
        if (sheet != 5) return;
        // What a user does meanwhile: click another button, type into the box.
        QMetaObject::invokeMethod(
            &form,
            [&] {
                QTest::mouseClick(control("BitBtn4"), Qt::LeftButton);
                QTest::mouseClick(box(), Qt::LeftButton);
                QTest::keyClicks(box(), QStringLiteral("7"));
            },
            Qt::BlockingQueuedConnection);
    };
    box()->setText("30");
    QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);
    printer.onBeginDoc = nullptr;
    // Gives input that was merely held back a chance to arrive now. Without this, events still
    // waiting in the queue would go unnoticed by the checks below.
    QApplication::processEvents();

    EXPECT_EQ(printer.jobs.size(), 30u);
    EXPECT_EQ(box()->text(), "1") << "nothing typed during the run";
    // The mixed sheet leaves 20 problems in the list. Had the click on BitBtn4 been carried out,
    // now or later, its 201 would show here and its sheet among the jobs.
    EXPECT_EQ(form.worksheets().problems().count(), 20) << "no other command ran";
}

// An exception must not leave the thread it was thrown on, or the program would end. This checks
// that it is carried over and comes out of waitOffThread itself, with its type and text kept.
TEST_F(WindowTest, WhatWorkOffTheThreadThrowsReachesTheWindowsThread) {
    const std::thread::id windowThread = std::this_thread::get_id();
    // An id made this way belongs to no thread, so the comparison below also fails when nothing
    // was thrown.
    std::thread::id caught;
    try {
        waitOffThread(form, [] { throw Error("印刷サーバが応答しません"); });
    } catch (const Error& error) {
        caught = std::this_thread::get_id();
        EXPECT_STREQ(error.what(), "印刷サーバが応答しません");
    }
    EXPECT_EQ(caught, windowThread);

    // The window takes input again.
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(WindowTest, AHeldReturnPressesItsButtonOnce) {
    QWidget* button = control("BitBtn4");
    button->setFocus();
    for (int i = 0; i < 11; ++i) {
        // The last argument marks the event as an automatic repeat: the first press is a real one
        // and the ten after it are what a held key sends. A single job and 201 problems show that
        // the repeats were ignored.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(button, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(form.worksheets().problems().count(), 201);
}

TEST_F(WindowTest, ClosingTheWindowDuringARunStopsItAndThenCloses) {
    printer.sheetTime = std::chrono::milliseconds(20);
    printer.onBeginDoc = [&](int sheet) {
        // Posted without waiting, unlike the blocking calls elsewhere: the run's thread goes on
        // printing while the window takes the close. How many more sheets start is therefore open,
        // and the checks allow a range.
        if (sheet == 5)
            QMetaObject::invokeMethod(
                &form, [&] { form.close(); }, Qt::QueuedConnection);
    };
    box()->setText("50");
    QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);
    printer.onBeginDoc = nullptr;

    // The click has returned, so the run is over, and the window must by now have closed without a
    // second request.
    EXPECT_FALSE(form.isVisible());
    EXPECT_GE(printer.jobs.size(), 5u);
    EXPECT_LT(printer.jobs.size(), 50u);
    // A close lets the sheet under way reach the printer, as Escape does: no job is left begun but
    // not finished.
    EXPECT_EQ(printer.finishedJobs(), printer.jobs.size());
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(WindowTest, WhileTheServerHasNoRoomTheProgressSaysTheRunWaitsForItsTurn) {
    QString waiting;
    QString going;
    // Called from the hook on the run's thread. Widgets may be touched only on the window's
    // thread, so the reading is posted there. Because the call blocks, the local string it fills
    // is still alive when it is written. With no dialog to be seen the result stays empty.
    const auto labelNow = [&] {
        QString label;
        QMetaObject::invokeMethod(
            &form,
            [&] {
                if (QProgressDialog* dialog = progressDialog()) label = dialog->labelText();
            },
            Qt::BlockingQueuedConnection);
        return label;
    };
    printer.onBeginDoc = [&](int sheet) {
        if (sheet != 2) return;
        // Past the dialog's delay, with a few ticks of the label each time.
        printer.run->waitingForRoom.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        waiting = labelNow();
        printer.run->waitingForRoom.store(false);
        // Time for the label to be renewed after the flag is cleared; read at once, it could still
        // show the waiting text.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        going = labelNow();
    };
    box()->setText("5");
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    printer.onBeginDoc = nullptr;

    // The hook stops at sheet number 2 counted from 0, so two sheets are out and both labels say 2
    // of 5.
    EXPECT_EQ(waiting, QStringLiteral("プリンタの順番待ち（2 / 5 枚）"));
    EXPECT_EQ(going, QStringLiteral("2 / 5 枚"));
    EXPECT_EQ(printer.jobs.size(), 5u);
    EXPECT_TRUE(errors.texts.empty());
}

// The text depends on where a run of three sheets fails. Before the first sheet it is the bare
// error; later it adds how many went out, how many more may still come, and whether they went to a
// printer or into files.
TEST_F(WindowTest, AnErrorAfterTheFirstSheetSaysHowFarTheRunGot) {
    const struct {
        const char* name;
        bool failOnPageSize;
        // Counted from 0, so the number of the failing sheet is also the number of sheets that
        // went out before it: failing at 2 gives "2 of 3 sent".
        std::optional<int> failOnEndDoc;
        int maybeDelivered;  // as the printer counts them when the sheet fails
        const char* outputFile;
        const char* text;
    } rows[] = {
        {"before the first sheet", true, std::nullopt, 0, "", "printer failure."},
        {"at the first sheet", false, 0, 0, "", "printer failure（3 枚のうち 0 枚を送りました）."},
        {"at the third sheet, its answer lost", false, 2, 1, "",
         "printer failure（3 枚のうち 2 枚を送りました。ほかに 1 "
         "枚があとで印刷されることがあります）."},
        {"into files", false, 1, 0, "/nonexistent/sheet.pdf",
         "printer failure（3 枚のうち 1 枚をファイルに書きました）."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The hook's sheet number is the count of recorded jobs, so the jobs must be cleared for
        // each row to count from 0 again.
        printer.jobs.clear();
        errors.texts.clear();
        printer.failOnPageSize = row.failOnPageSize;
        printer.failOnEndDoc = row.failOnEndDoc;
        // A file name in the settings is what switches the message from "sent" to "written to
        // file". The rows without one set it back to empty.
        printer.settings().setOutputFileName(QString::fromUtf8(row.outputFile));
        printer.onBeginDoc = [&](int sheet) {
            if (row.failOnEndDoc && sheet == *row.failOnEndDoc) {
                // Set before the failing sheet is sent, so that the count is already in place when
                // the error is turned into its text.
                printer.run->maybeDelivered.store(row.maybeDelivered);
            }
        };
        box()->setText("3");
        QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_EQ(errors.texts[0], QString::fromUtf8(row.text)) << errors.texts[0].toStdString();
    }
    printer.onBeginDoc = nullptr;
}

// Answers the print server's login questions as the test says, on the
// window's thread, keeping what it was asked.
class ScriptedLoginPrompt final : public LoginPrompt {
public:
    enum class Answer { Login, Decline, CloseTheWindow };

    explicit ScriptedLoginPrompt(QWidget& window) : m_window(&window) {}

    // Called while the run's thread waits for the result. It notes the question and the thread it
    // came on before it answers, so those are recorded whichever answer the row asks for.
    std::optional<Login> ask(QWidget*, const LoginQuestion& question) override {
        asked.push_back(question);
        onWindowThread = QThread::currentThread() == qApp->thread();
        switch (answer) {
            case Answer::Login:
                return Login{"taro", "secret"};
            case Answer::Decline:
                return std::nullopt;
            case Answer::CloseTheWindow: {
                // The dialog stays open until the relay withdraws it.
                m_window->close();
                // Keeps the question open with an event loop of its own. The close has been asked
                // for, and events handled in this loop lead to withdraw(), which ends it. The
                // timer ends it after 5 seconds at the latest, so a missing withdrawal fails the
                // test instead of hanging it.
                QEventLoop open;
                m_open = &open;
                QTimer::singleShot(5000, &open, &QEventLoop::quit);
                open.exec();
                // The loop is a local of this call, so the pointer must be cleared before it goes,
                // or a later withdraw() would reach an object that no longer exists.
                m_open = nullptr;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // Notes the withdrawal even with no question open; the loop is ended only if there is one.
    void withdraw() override {
        withdrawn = true;
        if (m_open != nullptr) m_open->quit();
    }

    Answer answer = Answer::Login;
    std::vector<LoginQuestion> asked;
    bool onWindowThread = false;
    bool withdrawn = false;

private:
    QWidget* m_window;
    QEventLoop* m_open = nullptr;
};

// Each row asks once, from the first sheet of a run of three. Login and refusal both let the run
// go on, the refusal merely giving no login; closing the window ends the question and the run
// together.
TEST_F(WindowTest, ThePrintServersLoginQuestionReachesThePersonAndTheAnswerTheRun) {
    using Answer = ScriptedLoginPrompt::Answer;
    const struct {
        const char* name;
        Answer answer;
        bool loggedIn;
        bool runGoesOn;
    } rows[] = {
        {"answered", Answer::Login, true, true},
        {"declined", Answer::Decline, false, true},
        {"the window closed while the question is open", Answer::CloseTheWindow, false, false},
    };
    ScriptedLoginPrompt prompt(form);
    form.setLoginPrompt(prompt);
    ASSERT_TRUE(printer.canAskLogin()) << "the window gave the printer no way to ask";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompt.answer = row.answer;
        prompt.asked.clear();
        prompt.onWindowThread = false;
        prompt.withdrawn = false;
        printer.jobs.clear();
        std::optional<Login> login;
        double waited = -1;
        printer.onBeginDoc = [&](int sheet) {
            if (sheet != 0) return;
            const auto start = std::chrono::steady_clock::now();
            // Blocks the run's thread until the window's thread has an answer or gives the
            // question up. The time measured around it is the time the run stood still.
            login = printer.ask({"localhost:631", "hanako", 2});
            waited =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        box()->setText("3");
        QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
        printer.onBeginDoc = nullptr;

        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].server, "localhost:631");
        EXPECT_EQ(prompt.asked[0].user, "hanako");
        EXPECT_EQ(prompt.asked[0].attempt, 2);
        EXPECT_TRUE(prompt.onWindowThread);
        ASSERT_EQ(login.has_value(), row.loggedIn);
        if (login) {
            EXPECT_EQ(login->user, "taro");
            EXPECT_EQ(login->password, "secret");
        }
        // Well under the 5 seconds after which the scripted question ends by itself, so a run that
        // was released only by that timer fails here.
        EXPECT_LT(waited, 1.0) << "the run waited past its cancel";
        EXPECT_EQ(prompt.withdrawn, !row.runGoesOn) << "an open question closes with its run";
        // With the window closed, one job is still recorded: the question came from within the
        // start of the first sheet, and a sheet under way is completed. The other two are not
        // started.
        EXPECT_EQ(printer.jobs.size(), row.runGoesOn ? 3u : 1u);
        EXPECT_EQ(form.isVisible(), row.runGoesOn);
        EXPECT_TRUE(errors.texts.empty());
        // The last row closes the window. Showing it again lets rows be added or moved without
        // depending on which one ran before.
        form.show();
    }
}

TEST_F(WindowTest, TheLoginDialogStaysAboveTheProgressOfItsRun) {
    // The real dialog, asked before the progress shows and answered after it
    // would have: the progress must not come up over it and block it.
    bool progressOverIt = true;
    bool dialogOnTop = false;
    // Looks 300 ms after the moment when the progress dialog would normally have appeared, while
    // the run is still held by the question.
    QTimer::singleShot(PrintRun::kDialogDelayMs + 300, [&] {
        dialogOnTop = qobject_cast<LoginDialog*>(QApplication::activeModalWidget()) != nullptr;
        progressOverIt = progressDialog() != nullptr;
        // Answered even where it is blocked, so that the run ends.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<LoginDialog*>(w); dialog && dialog->isVisible()) {
                // Accepted without typing anything. The check at the end thus shows that the
                // dialog offers the user name from the question, "hanako", as its answer.
                dialog->accept();
            }
        }
    });
    std::optional<Login> login;
    printer.onBeginDoc = [&](int sheet) {
        if (sheet == 0) login = printer.ask({"localhost:631", "hanako", 1});
    };
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    printer.onBeginDoc = nullptr;

    EXPECT_TRUE(dialogOnTop);
    EXPECT_FALSE(progressOverIt);
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->user, "hanako");
}

TEST_F(WindowTest, TheAnswerAndPreviewBoxesStandUntickedAfterTheSheetCount) {
    struct Want {
        const char* name;
        QRect place;
        const char* caption;
    };
    const Want boxes[] = {{"AnswerKeyBox", {420, 285, 130, 22}, "こたえも印刷"},
                          {"PreviewBox", {560, 285, 130, 22}, "印刷前に確認"}};
    for (const Want& want : boxes) {
        SCOPED_TRACE(want.name);
        auto* b = control<QCheckBox>(want.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), want.place);
        EXPECT_EQ(b->text(), QString::fromUtf8(want.caption));
        EXPECT_TRUE(b->isVisible());
        EXPECT_FALSE(b->isChecked());
        // Compared with a label instead of a fixed name, so that the boxes share the family of the
        // label beside the sheet count.
        EXPECT_EQ(b->font().family(), control<QLabel>("Label8")->font().family());
        EXPECT_EQ(b->font().pixelSize(), 19);
        EXPECT_EQ(b->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        EXPECT_EQ(b->palette().color(QPalette::Base), QColor(255, 255, 255))
            << "a light indicator on navy";
    }
    // Continues the tab order where the earlier test stops, at the sheet count box: first the
    // answer box, then the preview box. Space on the way must tick the box and leave the focus
    // where it is.
    box()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control("AnswerKeyBox"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(control<QCheckBox>("AnswerKeyBox")->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control("PreviewBox"));
}

TEST_F(WindowTest, WithAnswerKeysEachSheetIsFollowedByItsKey) {
    control<QCheckBox>("AnswerKeyBox")->setChecked(true);
    box()->setText("2");
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    ASSERT_EQ(printer.jobs.size(), 4u);
    for (std::size_t job = 0; job < 4; ++job) {
        // The first drawing tells the two kinds apart: a sheet begins with the name label, its key
        // with the answer label. Even jobs are sheets and odd ones keys, so two sheets make the
        // order sheet, key, sheet, key.
        EXPECT_EQ(printer.jobs[job].drawings.at(0).picture,
                  job % 2 == 0 ? PictureId::NameLabel : PictureId::AnswerLabel);
        EXPECT_EQ(problemsOn(job), 20u);
    }
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(WindowTest, AFailureIsReportedEvenWhenACancelWasAsked) {
    printer.onBeginDoc = [&](int job) {
        if (job != 4) return;
        // The cancel is certain to be in before this same sheet fails, since the run's thread
        // waits for it. The run then ends with both reasons present, and the failure has to win
        // over the silent end of a cancel.
        QMetaObject::invokeMethod(
            &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); }, Qt::BlockingQueuedConnection);
    };
    printer.failOnEndDoc = 4;
    box()->setText("10");
    QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);
    printer.onBeginDoc = nullptr;
    // The failing sheet is among the recorded jobs, so there are five of them, while the message
    // counts only the four that went out before it.
    EXPECT_EQ(printer.jobs.size(), 5u);
    EXPECT_EQ(
        errors.texts,
        (std::vector<QString>{QStringLiteral("printer failure（10 枚のうち 4 枚を送りました）.")}));
}

// What a screen reader says for a control: its name as Qt's accessibility
// interface hands it to the desktop's accessibility bus.
QString spoken(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty string, which the checks below treat
    // like a control with no name.
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

// The controls of a dialog a user can reach or read with no name to say.
QStringList unnamedControls(QWidget& dialog) {
    QStringList unnamed;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Labels and scroll areas count as well as buttons and progress bars, since a reader stops
        // at them for their content. Hidden widgets are passed over, and a name of blanks only is
        // taken as none.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QProgressBar*>(w) ||
                             qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QLabel*>(w);
        if (control && w->isVisible() && spoken(w).trimmed().isEmpty()) {
            unnamed << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
        }
    }
    return unnamed;
}

TEST_F(WindowTest, AScreenReaderNamesEveryControlInTabOrder) {
    // Tab from the first button round the window, noting what each stop says.
    QStringList heard;
    QWidget* first = control("BitBtn4");
    first->setFocus();
    for (QWidget* at = first;;) {
        // The focus can rest on the line edit inside the sheet count box. It is the box that
        // carries the name, so the stop is counted as the box.
        if (at->parentWidget() == box()) at = box();
        heard << spoken(at);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        at = QApplication::focusWidget();
        // Ends when the walk is back at its start. The limit of 60 stops keeps it from going on
        // for ever if the focus gets caught somewhere and never returns.
        if (at == first || heard.size() > 60) break;
    }
    // The stops are those of the window's tab order, each said distinctly.
    ASSERT_EQ(heard.size(), 49) << heard.join(u'|').toStdString();
    // Captions alone would repeat, as "20" stands on a button in each row. The names add the row
    // or the family, so "80" on BitBtn23 is spoken as subtraction and addition with 80 problems.
    EXPECT_EQ(QSet<QString>(heard.begin(), heard.end()).size(), heard.size())
        << heard.join(u'|').toStdString();
    const std::pair<const char*, const char*> said[] = {
        {"BitBtn4", "たし算とたし算 20問"},  {"BitBtn5", "ひき算とひき算 20問"},
        {"BitBtn23", "ひき算とたし算 80問"}, {"BitBtn16", "たし算とひき算 45問"},
        {"BitBtn8", "プリンタ設定"},         {"BitBtn25", "混合 20問"},
        {"BitBtn29", "混合 80問"},           {"BitBtn34", "9+1+2 の 20問"},
        {"BitBtn49", "12-2+2 の 30問"},      {"SpinEdit5", "枚数"},
        {"AnswerKeyBox", "こたえも印刷"},    {"PreviewBox", "印刷前に確認"},
    };
    for (const auto& [name, words] : said) {
        EXPECT_EQ(spoken(control(name)), QString::fromUtf8(words)) << name;
    }
    EXPECT_EQ(heard.first(), spoken(control("BitBtn4")));
    EXPECT_EQ(heard.mid(heard.size() - 3), (QStringList{"枚数", "こたえも印刷", "印刷前に確認"}));

    // The dialogs a press opens name their controls too.
    QStringList previewUnnamed{QStringLiteral("not shown")};
    // Armed before the click, because the preview is modal and the click returns only after it
    // closes. Pressing its close button from inside is what lets the test go on.
    whenPreviewShows([&](PreviewDialog& d) {
        previewUnnamed = unnamedControls(d);
        click(d, "CloseButton");
    });
    control<QCheckBox>("PreviewBox")->setChecked(true);
    QTest::mouseClick(control("BitBtn31"), Qt::LeftButton);
    EXPECT_EQ(previewUnnamed, QStringList()) << previewUnnamed.join(u'|').toStdString();

    // Unticked again, or the next press would open the preview and wait there for an answer
    // instead of printing with a progress dialog.
    control<QCheckBox>("PreviewBox")->setChecked(false);
    printer.sheetTime = std::chrono::milliseconds(40);
    QStringList progressUnnamed{QStringLiteral("not shown")};
    // The progress appears after half a second and the 50 sheets take at least two, so at 800 ms
    // the dialog is up and the run still going. Cancelling it afterwards spares the rest of the
    // sheets.
    QTimer::singleShot(800, [&] {
        QProgressDialog* dialog = progressDialog();
        ASSERT_NE(dialog, nullptr);
        progressUnnamed = unnamedControls(*dialog);
        dialog->cancel();
    });
    box()->setText("50");
    QTest::mouseClick(control("BitBtn25"), Qt::LeftButton);
    EXPECT_EQ(progressUnnamed, QStringList()) << progressUnnamed.join(u'|').toStdString();
}

}  // namespace
}  // namespace horomi
