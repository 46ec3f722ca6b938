// A preview of many sheets with their answer sheets, through the window as a
// user presses it: the time from the press until the preview is shown, and
// the memory the process holds then over the window standing idle.
//   preview_bench [SHEETS] [BUTTON]   (defaults: 10000 sheets of mixed 80)
// Run on the offscreen platform; prints one line per figure.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/preview_dialog.h"
#include "app/print_run.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "platform/counter_seeds.h"
#include "platform/sheet_printer.h"
#include "printing/pdf_pictures.h"

namespace {

using namespace horomi;
using Timer = std::chrono::steady_clock;

// The page of an A4 printer at 600 dpi; a preview never prints.
class PagePrinter final : public SheetPrinter {
public:
    PagePrinter() : m_settings(QPrinter::HighResolution) {
        m_settings.setOutputFormat(QPrinter::PdfFormat);
    }
    QPrinter& settings() override { return m_settings; }
    std::int32_t pageHeight() override {
        return m_settings.pageRect(QPrinter::DevicePixel).toRect().height();
    }
    std::int32_t pageWidth() override {
        return m_settings.pageRect(QPrinter::DevicePixel).toRect().width();
    }
    void beginDoc() override {}
    void stretchDraw(const Rect&, const Picture&) override {}
    void endDoc() override {}
    void abortDoc() noexcept override {}

private:
    QPrinter m_settings;
};

class NoSetup final : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter&) override {}
};

class PrintedErrors final : public ErrorReport {
public:
    void show(QWidget*, const QString& text) override {
        std::printf("error: %s\n", text.toUtf8().constData());
    }
};

// Resident memory of this process in MB.
double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// Processor time this process has used, in seconds: on a busy machine the
// wall-clock time also counts other processes' turns.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Calls shown once a preview is shown.
class ShowWatch final : public QObject {
public:
    explicit ShowWatch(std::function<void(PreviewDialog&)> shown) : m_shown(std::move(shown)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<PreviewDialog*>(watched)) {
                m_shown(*dialog);
            }
        }
        return false;
    }

private:
    std::function<void(PreviewDialog&)> m_shown;
};

// Wall-clock and processor seconds of a press.
struct PressTime {
    double wall = -1;
    double cpu = 0;
};

// The press printed at once, on a printer that drops every sheet: what the
// command itself costs, whatever the preview adds.
PressTime directPress(SheetCountBox& count, QPushButton& press, int sheets) {
    count.setText(std::to_string(sheets));
    const double cpuBefore = cpuSeconds();
    const Timer::time_point start = Timer::now();
    press.click();
    return {std::chrono::duration<double>(Timer::now() - start).count(), cpuSeconds() - cpuBefore};
}

// The press with the preview on: the time until the preview is shown (wall
// stays -1 when it never is), and the resident memory then. The preview
// draws its last answer sheet and is closed.
PressTime previewPress(SheetCountBox& count, QPushButton& press, int sheets, double& heldMb) {
    count.setText(std::to_string(sheets));
    const double cpuBefore = cpuSeconds();
    const Timer::time_point pressed = Timer::now();
    PressTime shown;
    ShowWatch watch([&](PreviewDialog& dialog) {
        shown = {std::chrono::duration<double>(Timer::now() - pressed).count(),
                 cpuSeconds() - cpuBefore};
        heldMb = residentMb();
        QTimer::singleShot(0, &dialog, [&dialog, sheets] {
            dialog.showPage(2 * sheets - 1);  // the last answer sheet, drawn when shown
            QApplication::processEvents();
            dialog.reject();
        });
    });
    press.click();
    return shown;
}

// A preview of the most sheets it holds, stopped by Escape once its
// progress shows: the seconds until the press has returned. shown tells
// whether a preview was shown all the same.
double escapedPreview(QWidget& window, SheetCountBox& count, QPushButton& press, bool& shown) {
    count.setText(std::to_string(PageRecorder::kMaxPages / 2));
    shown = false;
    ShowWatch unwanted([&](PreviewDialog& dialog) {
        shown = true;
        QTimer::singleShot(0, &dialog, &QDialog::reject);
    });
    Timer::time_point escaped;
    QTimer::singleShot(PrintRun::kDialogDelayMs + 100, [&] {
        escaped = Timer::now();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    press.click();
    return std::chrono::duration<double>(Timer::now() - escaped).count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int sheets = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString button = QString::fromUtf8(argc > 2 ? argv[2] : "BitBtn29");

    CounterSeeds seeds;
    RandomSource random(seeds);
    const GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    pictures.encodeAll();
    PagePrinter printer;
    NoSetup setup;
    PrintedErrors errors;
    MainWindow window(random, pictures, printer, setup, errors);
    window.show();
    QApplication::processEvents();
    window.findChild<QCheckBox*>(QStringLiteral("AnswerKeyBox"))->setChecked(true);
    auto* count = window.findChild<SheetCountBox*>(QStringLiteral("SpinEdit5"));
    auto* press = window.findChild<QPushButton*>(button);

    const double idle = residentMb();
    const PressTime direct = directPress(*count, *press, sheets);
    window.findChild<QCheckBox*>(QStringLiteral("PreviewBox"))->setChecked(true);
    double held = 0;
    const PressTime shown = previewPress(*count, *press, sheets, held);

    std::printf("sheets: %d with answer sheets (%d pages), button %s\n", sheets, 2 * sheets,
                button.toUtf8().constData());
    std::printf("direct press, no preview: %.3f s (processor time %.3f s)\n", direct.wall,
                direct.cpu);
    std::printf("press to preview shown: %.3f s (processor time %.3f s)\n", shown.wall, shown.cpu);
    std::printf("resident idle: %.1f MB, with the preview: %.1f MB, added: %.1f MB\n", idle, held,
                held - idle);

    bool escapedShown = false;
    const double stopped = escapedPreview(window, *count, *press, escapedShown);
    std::printf("Escape to stopped: %.3f s, preview shown: %s\n", stopped,
                escapedShown ? "yes" : "no");
    return shown.wall < 0 || escapedShown ? 1 : 0;
}
