#pragma once

// What the window's test suites share: a window on a recording printer and
// dialogs that answer by themselves, and ways to reach the dialogs it opens.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/preview_dialog.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/print_login.h"
#include "platform/sheet_printer.h"
#include "printing/run_progress.h"
#include "printing/testing/recording_printer.h"

namespace horomi {

// The window's printer for tests: records every job, and reports the page of
// its settings, so that a choice made in the printer settings reaches the
// sheets as it does in the program.
class RecordingSheetPrinter final : public RecordingPrinter, public SheetPrinter {
public:
    RecordingSheetPrinter() : m_settings(QPrinter::HighResolution) {
        m_settings.setOutputFormat(QPrinter::PdfFormat);
    }
    QPrinter& settings() override { return m_settings; }

    std::int32_t pageHeight() override {
        RecordingPrinter::pageHeight();  // its failure switch
        return m_settings.pageRect(QPrinter::DevicePixel).toRect().height();
    }
    std::int32_t pageWidth() override {
        return m_settings.pageRect(QPrinter::DevicePixel).toRect().width();
    }
    void beginCommand(std::int32_t n) override { RecordingPrinter::beginCommand(n); }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        RecordingPrinter::stretchDraw(rect, picture);
    }
    void beginDoc() override {
        if (onBeginDoc) onBeginDoc(static_cast<int>(jobs.size()));
        RecordingPrinter::beginDoc();
    }
    void endDoc() override {
        std::this_thread::sleep_for(sheetTime);
        RecordingPrinter::endDoc();
        sheetDelivered();
    }

    // How long each sheet takes to reach the printer, and a hook run before
    // each sheet with its 0-based number, both on the run's thread.
    std::chrono::milliseconds sheetTime{0};
    std::function<void(int)> onBeginDoc;
    void abortDoc() noexcept override { RecordingPrinter::abortDoc(); }

    // Asks for a login the way the window set, and the run's progress while
    // a run goes: what a real printer reaches from its thread.
    bool canAskLogin() const { return static_cast<bool>(askLogin()); }
    std::optional<Login> ask(const LoginQuestion& question) const { return askLogin()(question); }
    void beginRun(RunProgress& progress) override {
        run = &progress;
        SheetPrinter::beginRun(progress);
    }
    void endRun() noexcept override {
        run = nullptr;
        SheetPrinter::endRun();
    }
    RunProgress* run = nullptr;

private:
    QPrinter m_settings;
};

class RecordingSetup : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter& printer) override {
        opened.push_back(&printer);
        if (choice) choice(printer);
    }
    std::vector<QPrinter*> opened;
    std::function<void(QPrinter&)> choice;
};

class WindowTest : public ::testing::Test, protected WindowParts {
protected:
    WindowTest() : form(random, pictures, printer, setup, errors) {
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    template <typename T = QWidget>
    T* control(std::string_view name) {
        T* widget =
            form.findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    SheetCountBox* box() { return control<SheetCountBox>("SpinEdit5"); }
    std::size_t problemsOn(std::size_t job) const { return printer.count(job, PictureId::Equals); }

    RecordingSheetPrinter printer;
    RecordingSetup setup;
    RecordingErrorReport errors;
    MainWindow form;
};

// The progress dialog of the run under way, once it shows.
inline QProgressDialog* progressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs act on the preview dialog once it is shown, from inside its modal loop.
inline void whenPreviewShows(std::function<void(PreviewDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        if (auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

inline void click(QWidget& parent, const char* name) {
    auto* button = parent.findChild<QPushButton*>(QString::fromUtf8(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace horomi
