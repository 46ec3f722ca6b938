#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "embedded_assets.h"
#include "error_report.h"
#include "main_window.h"
#include "printer_setup.h"
#include "qt_printer.h"
#include "random_source.h"
#include "window_controls.h"

int main(int argc, char* argv[]) {
    // The shared random source is seeded once, before anything else runs.
    horomi::SystemClock clock;
    horomi::RandomSource random(clock);
    random.reseedFromClock();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(horomi::kApplicationTitle.data(),
                                      static_cast<qsizetype>(horomi::kApplicationTitle.size())));
    const auto icon = horomi::assets::find("icon.png");
    if (!icon.empty()) {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(QImage::fromData(
            reinterpret_cast<const uchar*>(icon.data()), static_cast<int>(icon.size())))));
    }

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
