/*
 * Builds the brush strokes of the glyph set as vector paths, without painting them. Digits are
 * drawn in a unit box and kana in a 100 x 100 box, and placed() and label() scale and shift them
 * into a picture; signs and parentheses are written straight in picture pixels. glyphDrawings()
 * calls these builders and pairs each result with a file name, a picture size and a brush width.
 * The size constants are all that ties them together: a changed glyph size recentres the digits
 * but leaves the signs where they are.
 */
#include "shapes.h"

#include <QTransform>

#include <array>
#include <utility>

namespace horomi::glyphs {
namespace {

constexpr QSize kGlyphSize(101, 142);
// The width is also the mirror of the closing parenthesis, which maps x to 35 - x.
constexpr QSize kParenthesisSize(35, 113);
constexpr QSize kLabelSize(276, 109);

// One hand, one brush: the digits and signs are printed a little smaller
// than they are drawn and the parentheses and the label a little larger, so
// their brushes are sized to leave the same weight of line on paper.
constexpr double kGlyphBrush = 12.5;
constexpr double kParenthesisBrush = 9.0;
constexpr double kLabelBrush = 10.0;

// Digits are designed in a unit box (x right, y down, 0..1 from the top-left
// of the written digit) and placed in the middle of the picture.
constexpr double kDigitWidth = 56.0;
// In a 101 x 142 picture this box leaves margins of 22.5 at the sides and 23 above and below.
constexpr double kDigitHeight = 96.0;

// A stroke ends in Stop unless the caller names Sweep.
Stroke stroke(QPainterPath path, StrokeEnd end = StrokeEnd::Stop) {
    return Stroke{std::move(path), end};
}

QPainterPath line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// Maps unit-box strokes into a box of the given size centred in `picture`.
std::vector<Stroke> placed(std::vector<Stroke> strokes, QSize picture, double width,
                           double height) {
    // QTransform applies the later call first, so points are scaled and then shifted. For a digit
    // (0, 0) goes to (22.5, 23) and (1, 1) to (78.5, 119).
    QTransform toPicture;
    toPicture.translate(0.5 * picture.width() - 0.5 * width, 0.5 * picture.height() - 0.5 * height);
    toPicture.scale(width, height);
    for (Stroke& s : strokes) {
        s.path = toPicture.map(s.path);
    }
    return strokes;
}

// The paths come in writing order. A value outside 0..9 gives no strokes, hence an empty drawing.
std::vector<Stroke> digit(int value) {
    QPainterPath p;
    switch (value) {
        case 0:
            // Qt counts angles counterclockwise from three o'clock, so the ring starts just left
            // of the top and runs down the left side. Without arcMoveTo, arcTo would first draw a
            // line from the path's origin to the ring.
            p.arcMoveTo(QRectF(0.03, 0.0, 0.94, 1.0), 95);
            p.arcTo(QRectF(0.03, 0.0, 0.94, 1.0), 95, 368);
            return {stroke(p)};
        case 1:
            return {stroke(line({0.54, 0.0}, {0.50, 1.0}))};
        case 2:
            p.moveTo(0.08, 0.27);
            p.cubicTo(0.12, 0.06, 0.36, -0.01, 0.54, 0.0);
            p.cubicTo(0.80, 0.01, 0.96, 0.17, 0.91, 0.36);
            p.cubicTo(0.85, 0.57, 0.42, 0.80, 0.04, 0.99);
            p.lineTo(0.98, 0.98);
            return {stroke(p)};
        case 3:
            p.moveTo(0.07, 0.13);
            p.cubicTo(0.24, -0.02, 0.84, -0.04, 0.87, 0.22);
            p.cubicTo(0.89, 0.40, 0.64, 0.47, 0.38, 0.47);
            // The curve turns back at (0.38, 0.47), which makes the notch between the two bowls.
            p.cubicTo(0.76, 0.47, 0.98, 0.60, 0.95, 0.76);
            p.cubicTo(0.92, 0.98, 0.56, 1.03, 0.32, 0.99);
            p.cubicTo(0.20, 0.97, 0.10, 0.92, 0.04, 0.86);
            return {stroke(p)};
        case 4: {
            // Open at the top, as schools teach it: two separate strokes.
            p.moveTo(0.50, 0.0);
            p.lineTo(0.02, 0.70);
            p.lineTo(1.0, 0.70);
            return {stroke(p), stroke(line({0.77, 0.16}, {0.76, 1.0}))};
        }
        case 5:
            p.moveTo(0.16, 0.02);
            p.lineTo(0.12, 0.45);
            p.cubicTo(0.34, 0.36, 0.90, 0.35, 0.92, 0.66);
            p.cubicTo(0.94, 0.95, 0.60, 1.02, 0.40, 1.0);
            p.cubicTo(0.25, 0.99, 0.12, 0.93, 0.05, 0.86);
            // The top bar is a second stroke that starts beside the first one's top, so the two
            // join at the corner.
            return {stroke(p), stroke(line({0.17, 0.03}, {0.90, 0.02}))};
        case 6:
            p.moveTo(0.80, 0.02);
            p.cubicTo(0.40, 0.18, 0.05, 0.48, 0.07, 0.74);
            p.cubicTo(0.09, 0.97, 0.40, 1.02, 0.56, 0.99);
            p.cubicTo(0.86, 0.95, 0.97, 0.74, 0.88, 0.60);
            p.cubicTo(0.77, 0.44, 0.38, 0.46, 0.10, 0.68);
            return {stroke(p)};
        case 7:
            p.moveTo(0.04, 0.03);
            p.lineTo(0.96, 0.03);
            p.cubicTo(0.74, 0.34, 0.50, 0.70, 0.40, 1.0);
            return {stroke(p)};
        case 8:
            p.moveTo(0.84, 0.15);
            p.cubicTo(0.72, -0.03, 0.18, -0.03, 0.17, 0.21);
            p.cubicTo(0.16, 0.40, 0.86, 0.48, 0.91, 0.73);
            p.cubicTo(0.96, 1.01, 0.06, 1.03, 0.08, 0.74);
            p.cubicTo(0.10, 0.52, 0.84, 0.42, 0.85, 0.21);
            return {stroke(p)};
        case 9: {
            const QRectF loop(0.06, 0.0, 0.84, 0.52);
            p.arcMoveTo(loop, 20);
            // The loop stops 10 degrees short of a full turn. The gap is at the right, near (0.88,
            // 0.17), where the tail starts and covers it.
            p.arcTo(loop, 20, 350);
            return {stroke(p), stroke(line({0.89, 0.18}, {0.80, 1.0}))};
        }
        default:
            return {};
    }
}

// Signs sit in the picture's own coordinates, centred on its middle.
std::vector<Stroke> plus() {
    // The middle of the 101 x 142 picture is (50.5, 71): the bar runs from x 17 to 84 and the
    // upright from y 38 to 104, around that point.
    return {stroke(line({17, 71}, {84, 70})), stroke(line({51, 38}, {50, 104}))};
}

std::vector<Stroke> minus() { return {stroke(line({14, 71}, {87, 70}))}; }

std::vector<Stroke> equals() {
    return {stroke(line({16, 57}, {85, 56})), stroke(line({16, 86}, {85, 85}))};
}

std::vector<Stroke> parenthesis(bool opening) {
    QPainterPath p(QPointF(24, 12));
    // Both control points are at x 6, but the curve itself reaches only x 10.5, halfway down.
    p.cubicTo(6, 37, 6, 79, 24, 104);
    if (!opening) {
        // Mirrored left to right: the ends move from x 24 to 11 and the bulge from 10.5 to 24.5.
        // The stroke still runs downwards.
        p = QTransform(-1, 0, 0, 1, kParenthesisSize.width(), 0).map(p);
    }
    return {stroke(p, StrokeEnd::Sweep)};
}

// なまえ, each kana designed in a 100 x 100 box.
std::vector<Stroke> kanaNa() {
    QPainterPath knot(QPointF(68, 44));
    knot.cubicTo(69, 58, 69, 68, 68, 80);
    knot.cubicTo(67, 99, 34, 100, 34, 86);
    knot.cubicTo(34, 71, 62, 71, 76, 80);
    knot.cubicTo(83, 85, 89, 90, 94, 95);
    QPainterPath slant(QPointF(35, 8));
    slant.quadTo(31, 42, 12, 68);
    QPainterPath tick(QPointF(64, 22));
    tick.quadTo(76, 27, 85, 37);
    // The strokes are listed in the order な is written, not in the order the paths are built
    // above.
    return {stroke(line({10, 32}, {50, 25})), stroke(slant, StrokeEnd::Sweep),
            stroke(tick, StrokeEnd::Sweep), stroke(knot, StrokeEnd::Sweep)};
}

std::vector<Stroke> kanaMa() {
    QPainterPath stem(QPointF(52, 4));
    stem.lineTo(52, 64);
    stem.cubicTo(53, 96, 18, 100, 18, 84);
    stem.cubicTo(18, 68, 52, 68, 68, 79);
    stem.cubicTo(76, 85, 84, 91, 91, 96);
    return {stroke(line({14, 25}, {86, 21})), stroke(line({22, 47}, {79, 44})),
            stroke(stem, StrokeEnd::Sweep)};
}

std::vector<Stroke> kanaE() {
    QPainterPath body(QPointF(20, 40));
    body.lineTo(72, 35);
    body.lineTo(16, 88);
    // Goes back up along the diagonal just drawn, so that the last curve leaves it without lifting
    // the brush.
    body.lineTo(40, 64);
    body.cubicTo(47, 58, 49, 72, 51, 80);
    body.cubicTo(55, 93, 72, 91, 92, 88);
    QPainterPath dot(QPointF(37, 7));
    dot.quadTo(50, 11, 61, 20);
    return {stroke(dot), stroke(body, StrokeEnd::Sweep)};
}

// こたえ, in the same boxes as なまえ; え is the same え.
std::vector<Stroke> kanaKo() {
    QPainterPath top(QPointF(25, 30));
    top.cubicTo(40, 27, 57, 23, 73, 24);
    // The small hook at the bar's end, turning back down and to the left.
    top.quadTo(70, 30, 62, 36);
    QPainterPath bottom(QPointF(25, 58));
    bottom.cubicTo(19, 74, 24, 86, 44, 87);
    bottom.cubicTo(58, 88, 72, 85, 86, 80);
    return {stroke(top, StrokeEnd::Sweep), stroke(bottom)};
}

std::vector<Stroke> kanaTa() {
    QPainterPath slant(QPointF(36, 8));
    slant.quadTo(32, 50, 12, 92);
    QPainterPath upper(QPointF(57, 48));
    upper.quadTo(72, 43, 89, 44);
    QPainterPath lower(QPointF(57, 67));
    lower.cubicTo(51, 80, 56, 90, 72, 90);
    lower.cubicTo(80, 90, 87, 89, 93, 87);
    return {stroke(line({10, 31}, {54, 25})), stroke(slant, StrokeEnd::Sweep),
            stroke(upper, StrokeEnd::Sweep), stroke(lower)};
}

// Three kana side by side, each drawn in a 100 x 100 box, in a label picture.
std::vector<Stroke> label(const std::array<std::vector<Stroke>, 3>& kana) {
    std::vector<Stroke> strokes;
    const double box = 82.0;
    // The centres are 86 apart, which leaves 4 between the 82-wide boxes and 11 at either end of
    // the 276-wide label.
    const double centres[] = {52.0, 138.0, 224.0};
    for (std::size_t i = 0; i < kana.size(); ++i) {
        QTransform toLabel;
        toLabel.translate(centres[i] - 0.5 * box, 0.5 * kLabelSize.height() - 0.5 * box);
        toLabel.scale(box / 100.0, box / 100.0);
        for (const Stroke& s : kana[i]) {
            // The end travels with the mapped path; left out, Sweep strokes would lose their
            // ending.
            strokes.push_back(Stroke{toLabel.map(s.path), s.end});
        }
    }
    return strokes;
}

}  // namespace

std::vector<GlyphDrawing> glyphDrawings() {
    std::vector<GlyphDrawing> drawings;
    for (int n = 1; n <= 10; ++n) {
        // The remainder makes Image10 the digit 0, while Image1 to Image9 keep their own number.
        drawings.push_back({QStringLiteral("Image%1.jpg").arg(n), kGlyphSize,
                            placed(digit(n % 10), kGlyphSize, kDigitWidth, kDigitHeight),
                            kGlyphBrush});
    }
    drawings.push_back({QStringLiteral("Image11.jpg"), kGlyphSize, plus(), kGlyphBrush});
    drawings.push_back({QStringLiteral("Image12.jpg"), kGlyphSize, minus(), kGlyphBrush});
    drawings.push_back({QStringLiteral("Image13.jpg"), kGlyphSize, equals(), kGlyphBrush});
    drawings.push_back(
        {QStringLiteral("Image14.jpg"), kParenthesisSize, parenthesis(true), kParenthesisBrush});
    drawings.push_back(
        {QStringLiteral("Image15.jpg"), kParenthesisSize, parenthesis(false), kParenthesisBrush});
    // Image16 is absent from this list because it is the dog, which main.cpp writes as a PNG.
    drawings.push_back({QStringLiteral("Image17.jpg"), kLabelSize,
                        label({kanaNa(), kanaMa(), kanaE()}), kLabelBrush});
    drawings.push_back({QStringLiteral("AnswerLabel.jpg"), kLabelSize,
                        label({kanaKo(), kanaTa(), kanaE()}), kLabelBrush});
    return drawings;
}

}  // namespace horomi::glyphs
