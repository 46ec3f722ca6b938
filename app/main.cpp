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
#include "platform/counter_seeds.h"
#include "platform/pdf_job_printer.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "problems/random_source.h"

int main(int argc, char* argv[]) {
    // The shared random source is seeded once, before anything else runs.
    horomi::CounterSeeds seeds;
    horomi::RandomSource random(seeds);
    random.reseed();

    QApplication application(argc, argv);
    horomi::installQtTranslations(application, QLocale::system());
    QApplication::setApplicationName(horomi::toQString(horomi::kApplicationTitle));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(horomi::embeddedImage("icon.png"))));

    // The pictures, decoded and encoded once for every sheet of the run.
    const horomi::GlyphSet glyphs;
    const horomi::PdfPictureSet pictures(glyphs);
    horomi::PdfJobPrinter printer(pictures);
    horomi::PrintDialogSetup setup;
    horomi::MessageBoxErrorReport errors;
    // Made before the window, which they must outlive.
    horomi::SettingsStore choices;
    horomi::PdfJobPrinterKeptQueue keptQueue(printer);
    horomi::MainWindow form(random, pictures, printer, setup, errors);
    form.rememberChoices(choices, keptQueue);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.move(
            horomi::windowPlacement(screen->availableGeometry(), form.frameGeometry().size()));
    }
    form.show();
    // The window closes only once a run under way has ended. What is left
    // ends with the printer: the start-up lookup is told to give up and
    // joined. A host-name lookup still in the name service keeps the
    // program from nothing (platform/cups/host_lookup.h).
    return QApplication::exec();
}
