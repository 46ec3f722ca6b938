#pragma once

// The window printing for real, as the print fault tests drive it: one
// window on the real printer, wired as the program wires them, beside the
// private print server (scripts/private-cups.sh).

#include <filesystem>
#include <functional>
#include <memory>

#include <QApplication>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/tests/counting_printer.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/pdf_job_printer.h"
#include "platform/testing/private_cups.h"

namespace horomi {

// The printer setup as a user confirms it: the choice is applied to the
// printer the setup edits.
class ChoosingSetup final : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter& printer) override {
        if (choice) {
            choice(printer);
        }
    }
    std::function<void(QPrinter&)> choice;
};

// One window on one real printer, wired as the program wires them. The
// printer finds its default queue when it is made.
class Station : private WindowParts {
public:
    // awaitPrinter: let the printer finish looking around first, as it has
    // by the time a user presses a button; else the window is made at once.
    explicit Station(bool awaitPrinter = true) : m_printer(pictures), m_counting(m_printer) {
        if (awaitPrinter) {
            m_printer.awaitStartup();
        }
        m_form = std::make_unique<MainWindow>(random, pictures, m_counting, setup, errors);
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Types the sheet count into its box and clicks the button.
    void press(const char* button, const char* sheetCount) {
        sheetCountBox()->setText(sheetCount);
        click(button);
    }
    void click(const char* button) {
        auto* widget = m_form->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(widget, nullptr) << button;
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    SheetCountBox* sheetCountBox() {
        return m_form->findChild<SheetCountBox*>(QStringLiteral("SpinEdit5"));
    }
    const Worksheets& worksheets() const { return m_form->worksheets(); }
    MainWindow& window() { return *m_form; }
    CountingPrinter& counting() { return m_counting; }

    ChoosingSetup setup;
    RecordingErrorReport errors;

private:
    PdfJobPrinter m_printer;
    CountingPrinter m_counting;
    std::unique_ptr<MainWindow> m_form;
};

// A case that prints on the private server, which must be running.
class PrintFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sharedServerDir().empty()) << "HOROMI_TEST_CUPS_DIR is not set";
        ASSERT_TRUE(std::filesystem::exists(serverSocket(sharedServerDir())))
            << "the private print server is not running";
    }
};

}  // namespace horomi
