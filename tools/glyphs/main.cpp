// Draws every picture of assets/: the glyphs as JPEG, the dog and the
// icons as PNG (the larger and smaller application icons of the package in
// ASSETS_DIR/../packaging/icons). Usage: draw_assets ASSETS_DIR [--contact-sheet FILE.png]
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

#include "brush.h"
#include "contact_sheet.h"
#include "drawings.h"
#include "jpeg_writer.h"
#include "shapes.h"

namespace {

constexpr int kJpegQuality = 92;

void writeFile(const QDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    std::printf("%-12s %6lld bytes\n", qPrintable(name), static_cast<long long>(bytes.size()));
}

void writePng(const QDir& dir, const QString& name, const QImage& image) {
    if (!image.save(dir.filePath(name), "PNG")) {
        qFatal("cannot write %s", qPrintable(name));
    }
    std::printf("%-12s %dx%d PNG\n", qPrintable(name), image.width(), image.height());
}

}  // namespace

int main(int argc, char* argv[]) {
    // Nothing is shown on a screen: the offscreen platform gives fonts for
    // the contact sheet's captions without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--contact-sheet"))) {
        std::fprintf(stderr, "usage: draw_assets ASSETS_DIR [--contact-sheet FILE.png]\n");
        return 2;
    }
    const QDir assets(args[1]);
    if (!assets.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", qPrintable(args[1]));
        return 2;
    }

    for (const horomi::glyphs::GlyphDrawing& glyph : horomi::glyphs::glyphDrawings()) {
        const QImage image =
            horomi::glyphs::paintGlyph(glyph.size, glyph.strokes, glyph.brushWidth);
        writeFile(assets, glyph.fileName, horomi::glyphs::encodeJpeg(image, kJpegQuality));
    }
    writePng(assets, QStringLiteral("Image16.png"), horomi::glyphs::drawDog());
    writePng(assets, QStringLiteral("printer.png"), horomi::glyphs::drawPrinterIcon());
    writePng(assets, QStringLiteral("icon.png"), horomi::glyphs::drawAppIcon());
    // The icon's other sizes, for the package and the browser edition's
    // installed app only: beside assets/, so that the program does not carry
    // them.
    const QDir icons(assets.filePath(QStringLiteral("../packaging/icons")));
    if (!icons.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", qPrintable(icons.path()));
        return 2;
    }
    for (const int size : {48, 192, 256, 512}) {
        writePng(icons, QStringLiteral("horomi-%1.png").arg(size),
                 horomi::glyphs::drawAppIcon(size));
    }

    if (args.size() == 4) {
        if (!horomi::glyphs::contactSheet(assets.path()).save(args[3], "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
            return 1;
        }
        std::printf("contact sheet: %s\n", qPrintable(args[3]));
    }
    return 0;
}
