/*
 * Paints the finished picture files onto one tall sheet for checking by eye. The pictures come
 * first as enlarged tiles, then the top of a printed page, an answer sheet's header and one sample
 * problem. The variable top runs down the sheet: each section draws at it and then moves it past
 * its own height, so sections must stay in order. At the end the sheet is cut off at top.
 */
#include "contact_sheet.h"

#include <QDir>
#include <QFont>
#include <QPainter>

#include <array>
#include <map>
#include <vector>

namespace horomi::glyphs {
namespace {

constexpr int kGap = 16;
const QColor kTileGrey(200, 204, 210);

QImage load(const QString& assetsDir, const QString& name) {
    QImage image(QDir(assetsDir).filePath(name));
    if (image.isNull()) {
        // qFatal ends the program, so callers never receive a null image.
        qFatal("cannot read %s", qPrintable(name));
    }
    return image;
}

// One row of pictures, each enlarged `zoom` times, with its name underneath.
int tilesRow(QPainter& painter, const QString& assetsDir, const QStringList& names, int top,
             int zoom) {
    int x = kGap;
    int height = 0;
    for (const QString& name : names) {
        const QImage image = load(assetsDir, name);
        const QRect target(x, top, image.width() * zoom, image.height() * zoom);
        painter.fillRect(target.adjusted(-4, -4, 4, 4), kTileGrey);
        painter.drawImage(target, image);
        painter.setPen(Qt::black);
        painter.drawText(
            QRect(x - 4, target.bottom() + 6, target.width() + 8, 18), Qt::AlignCenter,
            QStringLiteral("%1 %2x%3").arg(name).arg(image.width()).arg(image.height()));
        x += target.width() + kGap;
        // The extra 30 pixels hold the grey border and the label, which ends about 23 pixels below
        // the picture.
        height = std::max(height, target.height() + 30);
    }
    return top + height + kGap;
}

// The glyph picture for a code: 0 and 10 the digit 0, 11 plus, 12 minus, 13 equals.
QString glyphName(int code) { return QStringLiteral("Image%1.jpg").arg(code == 0 ? 10 : code); }

}  // namespace

QImage contactSheet(const QString& assetsDir) {
    QImage sheet(1600, 4000, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);

    int top = kGap;
    QStringList digits;
    for (int n = 1; n <= 7; ++n) {
        digits << QStringLiteral("Image%1.jpg").arg(n);
    }
    top = tilesRow(painter, assetsDir, digits, top, 2);
    top = tilesRow(
        painter, assetsDir,
        {"Image8.jpg", "Image9.jpg", "Image10.jpg", "Image11.jpg", "Image12.jpg", "Image13.jpg"},
        top, 2);
    top = tilesRow(painter, assetsDir,
                   {"Image14.jpg", "Image15.jpg", "Image17.jpg", "AnswerLabel.jpg"}, top, 2);
    top = tilesRow(painter, assetsDir, {"Image16.png", "icon.png"}, top, 1);
    top = tilesRow(painter, assetsDir, {"printer.png"}, top, 1);
    top = tilesRow(painter, assetsDir, {"printer.png"}, top, 4);

    std::map<QString, QImage> pictures;
    // Loads each picture on first use and keeps it, as the digits recur many times. The returned
    // reference stays valid when more are added, because a std::map does not move its elements.
    auto picture = [&](const QString& name) -> const QImage& {
        auto it = pictures.find(name);
        if (it == pictures.end()) {
            it = pictures.emplace(name, load(assetsDir, name)).first;
        }
        return it->second;
    };

    // A4 at 600 dpi, 10 rows of 2 columns, drawn at a quarter of its size:
    // page geometry and cell rule as the printing code applies them.
    const int W = 4960, H = 7016, R = 10, C = 2;
    // Whole-number division throughout, in printer pixels: M = 413, RH = 577, CW = 2067 and PW =
    // 2480, then GW = 177, GH = 248 and A = 206. The fixed positions of the sample problem at the
    // end rest on these values.
    const int M = W / 12, RH = (H - 3 * M) / R, CW = (W - 2 * M) / C, PW = W / C;
    const int GW = PW / 14, GH = PW / 10;
    const int A = std::min(PW / 12, RH / 2);
    const double scale = 0.25;
    QPoint origin(kGap, top);
    // Takes edges in printer pixels, not a width and height, and scales them to the sheet. It
    // captures origin by reference, so assigning a new origin moves all later drawing.
    auto draw = [&](int left, int y, int right, int bottom, const QString& name) {
        const QRectF r(origin.x() + left * scale, origin.y() + y * scale, (right - left) * scale,
                       (bottom - y) * scale);
        painter.drawImage(r, picture(name));
    };
    // Room for the header and three rows, which is what six problems in two columns fill.
    const int shownHeight = M + 4 * RH;
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(QRectF(origin, QSizeF(W * scale, shownHeight * scale)));
    draw(3 * M, M, 3 * M + 3 * GW, M + GW, "Image17.jpg");
    draw(3 * M + 3 * GW + GW / 2, M, 3 * M + 4 * GW, M + GH, "Image14.jpg");
    draw(W - M - A, M, W - M - A + GW / 2, M + GH, "Image15.jpg");
    // Six codes per problem: number, operator, number, operator, number, equals. Numbers sit at
    // even positions and operator codes at odd ones.
    const std::vector<std::array<int, 6>> problems = {
        {12, 12, 2, 12, 2, 13}, {9, 11, 1, 12, 2, 13},  {10, 12, 3, 11, 2, 13},
        {3, 11, 3, 12, 2, 13},  {19, 12, 8, 11, 7, 13}, {4, 11, 5, 11, 6, 13}};
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const int row = static_cast<int>(i) / C + 1;
        const int column = static_cast<int>(i) % C + 1;
        const int y = M + row * RH;
        // Starts one glyph width in, so that the tens digit of a first number has room on its
        // left: the ones digit of 12 begins at 590 and its 1 at 413.
        int x = M + GW + (column - 1) * CW;
        for (std::size_t cell = 0; cell < 6; ++cell) {
            const int v = problems[i][cell];
            // The test for an even cell keeps operators whole, since minus is code 12 and would
            // otherwise be drawn as the digits 1 and 2. A 10 splits into 1 and 0, and glyphName
            // turns the 0 into Image10.jpg.
            if (cell % 2 == 0 && v > 9) {
                draw(x - GW, y, x, y + GH, glyphName(v / 10));
                draw(x, y, x + GW, y + GH, glyphName(v % 10));
            } else {
                draw(x, y, x + GW, y + GH, glyphName(v));
            }
            // Cells are 206 apart and glyphs 177 wide, which leaves a gap of 29.
            x += A;
        }
    }
    top += static_cast<int>(shownHeight * scale) + kGap;

    // The header of an answer sheet: こたえ in the place of なまえ.
    origin = QPoint(kGap, top);
    const int headerHeight = M + GH + M / 2;
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(QRectF(origin, QSizeF(W * scale, headerHeight * scale)));
    draw(3 * M, M, 3 * M + 3 * GW, M + GW, "AnswerLabel.jpg");
    draw(3 * M + 3 * GW + GW / 2, M, 3 * M + 4 * GW, M + GH, "Image14.jpg");
    draw(W - M - A, M, W - M - A + GW / 2, M + GH, "Image15.jpg");
    top += static_cast<int>(headerHeight * scale) + kGap;

    // 12 - 2 - 2 = at half of its printed size, the glyphs side by side.
    painter.setPen(Qt::black);
    painter.drawText(kGap, top + 12,
                     QStringLiteral("12 - 2 - 2 = at 300 dpi (half of 600 dpi print size)"));
    top += 20;
    // Pairs of left edge and glyph code, with the edges as the page rule gives them: 413, then 413
    // + 177 = 590, then steps of 206.
    const std::array<std::pair<int, int>, 7> glyphs = {
        {{413, 1}, {590, 2}, {796, 12}, {1002, 2}, {1208, 12}, {1414, 2}, {1620, 13}}};
    for (const auto& [left, code] : glyphs) {
        const QRectF r(kGap + (left - 413) * 0.5, top, GW * 0.5, GH * 0.5);
        painter.drawImage(r, picture(glyphName(code)));
    }
    top += GH / 2 + kGap;

    painter.end();
    // Drops the unused rest of the 4000 pixel working height.
    return sheet.copy(0, 0, sheet.width(), top);
}

}  // namespace horomi::glyphs
