#include <chrono>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QScreen>

#include "api/window_layout.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/qt_glue.h"
#include "app/qt_translations.h"
#include "app/settings_store.h"
#include "app/window_placement.h"
#include "platform/qt_printer.h"
#include "platform/system_clock.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "problems/random_source.h"

namespace {

// How long the program may take to end once its window has closed.
constexpr std::chrono::milliseconds kTeardownDeadline{700};

}  // namespace

int main(int argc, char* argv[]) {
    // The shared random source is seeded once, before anything else runs.
    horomi::SystemClock clock;
    horomi::RandomSource random(clock);
    random.reseedFromClock();

    QApplication application(argc, argv);
    horomi::installQtTranslations(application, QLocale::system());
    QApplication::setApplicationName(horomi::toQString(horomi::kApplicationTitle));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(horomi::embeddedImage("icon.png"))));

    // The pictures, decoded and encoded once for every sheet of the run.
    const horomi::GlyphSet glyphs;
    const horomi::PdfPictureSet pictures(glyphs);
    horomi::QtPrinter printer(pictures);
    horomi::PrintDialogSetup setup;
    horomi::MessageBoxErrorReport errors;
    // Made before the window, which they must outlive.
    horomi::SettingsStore choices;
    horomi::QtPrinterKeptQueue keptQueue(printer);
    horomi::MainWindow form(random, pictures, printer, setup, errors);
    form.rememberChoices(choices, keptQueue);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.move(
            horomi::windowPlacement(screen->availableGeometry(), form.frameGeometry().size()));
    }
    form.show();
    const int status = QApplication::exec();
    // The window has gone, and a run with it. Whatever the print server or
    // the name lookups still do, letting go of them may not keep the program
    // alive: the process ends by this deadline at the latest.
    std::thread([status] {
        std::this_thread::sleep_for(kTeardownDeadline);
        std::_Exit(status);
    }).detach();
    return status;
}
