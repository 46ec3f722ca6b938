#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include "error_report.h"
#include "main_window.h"
#include "printer_setup.h"
#include "qt_glue.h"
#include "qt_printer.h"
#include "random_source.h"
#include "window_controls.h"

int main(int argc, char* argv[]) {
    // The shared random source is seeded once, before anything else runs.
    horomi::SystemClock clock;
    horomi::RandomSource random(clock);
    random.reseedFromClock();

    QApplication application(argc, argv);
    QApplication::setApplicationName(horomi::toQString(horomi::kApplicationTitle));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(horomi::embeddedImage("icon.png"))));

    horomi::QtPrinter printer;
    horomi::PrintDialogSetup setup;
    horomi::MessageBoxErrorReport errors;
    horomi::TForm1 form(random, printer, printer.qprinter(), setup, errors);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
    form.show();
    return QApplication::exec();
}
