/*
 * Draws the dog picture, the small printer icon and the application icon from shapes written out
 * in code. Both pictures of the dog take the same path: dogParts builds the shapes in design
 * coordinates, fitDog computes the transform that centres them in a frame, and paintDog paints
 * them in layers. The printer icon uses none of this and is set pixel by pixel from filled
 * rectangles.
 */
#include "drawings.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>

namespace horomi::glyphs {
namespace {

constexpr QSize kDogSize(448, 408);
constexpr double kDogMargin = 14.0;
constexpr double kOutline = 7.0;

QPainterPath ellipse(QPointF centre, double rx, double ry, double degrees = 0.0) {
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), rx, ry);
    // The call made last acts on the points first, so the oval turns about its own centre at the
    // origin and is then moved into place.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    return t.map(path);
}

QPainterPath roundedBar(QRectF rect) {
    QPainterPath path;
    // Half of the shorter side turns the ends into half circles: a bar of 150 by 40 gets a radius
    // of 20.
    const double r = 0.5 * std::min(rect.width(), rect.height());
    path.addRoundedRect(rect, r, r);
    return path;
}

// Turns a line into a closed area, so that the tail can be united with the rest of the body and
// share its outline.
QPainterPath thick(const QPainterPath& centreLine, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(centreLine);
}

// The dog, facing left, in its own design coordinates.
struct DogParts {
    QPainterPath silhouette;  // filled white, outlined black
    QPainterPath lines;       // inner lines, stroked black
    QPainterPath dots;        // eye and nose, filled black
};

DogParts dogParts() {
    const QPainterPath head = ellipse({130, 160}, 76, 64);
    const QPainterPath muzzle = ellipse({66, 188}, 46, 30, -8);
    const QPainterPath ear = ellipse({176, 156}, 27, 56, -18);
    const QPainterPath chest = ellipse({168, 256}, 66, 76);
    const QPainterPath body = ellipse({272, 286}, 150, 78);
    const QPainterPath haunch = ellipse({344, 292}, 66, 58);
    const QPainterPath frontPaw = roundedBar({42, 328, 150, 40});
    const QPainterPath hindPaw = roundedBar({244, 334, 118, 34});
    QPainterPath tailLine(QPointF(410, 292));
    tailLine.cubicTo(446, 282, 452, 240, 430, 216);
    const QPainterPath tail = thick(tailLine, 24);

    DogParts dog;
    // One merged shape makes the pen follow only the outer edge, with no seams where head, body
    // and paws overlap. Inner edges that should show, such as the ear, have to be added to the
    // lines below.
    dog.silhouette = head.united(muzzle)
                         .united(ear)
                         .united(chest)
                         .united(body)
                         .united(haunch)
                         .united(frontPaw)
                         .united(hindPaw)
                         .united(tail)
                         .simplified();

    QPainterPath lines;
    // The ear hangs over the head.
    lines.addPath(ear);
    // The hip over the hind leg.
    lines.arcMoveTo(QRectF(278, 234, 132, 116), 20);
    // Must use the same rectangle and start angle as arcMoveTo, or arcTo would add a straight line
    // to the arc's start. Angles run anticlockwise from the right, so 20 plus 150 passes over the
    // top of the hip.
    lines.arcTo(QRectF(278, 234, 132, 116), 20, 150);
    // The mouth.
    lines.moveTo(36, 198);
    lines.quadTo(56, 214, 80, 204);
    // Toes of both paws.
    for (double x : {64.0, 80.0}) {
        lines.moveTo(x, 336);
        lines.lineTo(x, 350);
    }
    for (double x : {264.0, 280.0}) {
        lines.moveTo(x, 341);
        lines.lineTo(x, 353);
    }
    // Where the front leg meets the chest.
    lines.moveTo(196, 330);
    lines.quadTo(206, 300, 196, 280);
    dog.lines = lines;

    dog.dots = ellipse({104, 150}, 8, 10).united(ellipse({26, 180}, 13, 10));
    return dog;
}

// Scales the dog so that its outline keeps `margin` pixels from every edge.
QTransform fitDog(const DogParts& dog, QSizeF size, double margin) {
    // A path's bounds leave out its pen. Half the pen's width falls outside the edge, so growing
    // by the full width covers it with some to spare.
    const QRectF bounds =
        dog.silhouette.boundingRect().adjusted(-kOutline, -kOutline, kOutline, kOutline);
    // The smaller ratio fits both directions and keeps the proportions.
    const double scale = std::min((size.width() - 2 * margin) / bounds.width(),
                                  (size.height() - 2 * margin) / bounds.height());
    // Read from the last call up: the dog's centre goes to the origin, is scaled there, and then
    // goes to the middle of the picture.
    QTransform t;
    t.translate(0.5 * size.width(), 0.5 * size.height());
    t.scale(scale, scale);
    t.translate(-bounds.center().x(), -bounds.center().y());
    return t;
}

void paintDog(QPainter& painter, const DogParts& dog) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths are in design units, so the outline grows and shrinks with the painter's
    // transform.
    QPen pen(Qt::black, kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    painter.drawPath(dog.silhouette);
    // Without this the white brush would still be set and would fill the ear and the other inner
    // lines.
    painter.setBrush(Qt::NoBrush);
    pen.setWidthF(0.8 * kOutline);
    painter.setPen(pen);
    painter.drawPath(dog.lines);
    // No pen here, so the eye and nose keep their exact size.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(dog.dots);
}

}  // namespace

QImage drawDog() {
    QImage image(kDogSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const DogParts dog = dogParts();
    QPainter painter(&image);
    painter.setTransform(fitDog(dog, kDogSize, kDogMargin));
    paintDog(painter, dog);
    return image;
}

QImage drawPrinterIcon() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor outline(40, 40, 48);
    const QColor body(120, 126, 140);
    const QColor top(170, 176, 190);
    // Paper waiting at the back.
    painter.fillRect(3, 0, 10, 6, outline);
    // Edges are made by painting a dark rectangle and a lighter one inside it. Here one dark pixel
    // stays at the left, right and top, and the printer covers the open bottom.
    painter.fillRect(4, 1, 8, 5, Qt::white);
    // The printer.
    painter.fillRect(0, 5, 16, 8, outline);
    painter.fillRect(1, 6, 14, 2, top);
    painter.fillRect(1, 8, 14, 4, body);
    painter.fillRect(12, 7, 2, 1, QColor(60, 200, 90));
    // The printed sheet coming out.
    painter.fillRect(3, 10, 10, 6, outline);
    // Starts level with the dark rectangle, so the sheet has no top edge and seems to come out of
    // the printer.
    painter.fillRect(4, 10, 8, 5, Qt::white);
    painter.fillRect(5, 12, 6, 1, QColor(60, 60, 60));
    return image;
}

QImage drawAppIcon(int size) {
    constexpr int kSize = 128;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out in a 128 pixel square; a size of 64 gives a scale of 0.5.
    const double scale = static_cast<double>(size) / kSize;
    painter.scale(scale, scale);
    painter.setPen(QPen(QColor(70, 110, 170), 4));
    painter.setBrush(QColor(255, 250, 236));
    // The pen reaches 2 units beyond the rectangle, so an inset of 3 leaves 1 unit free all round.
    painter.drawRoundedRect(QRectF(3, 3, kSize - 6, kSize - 6), 24, 24);
    const DogParts dog = dogParts();
    // setTransform replaces the scale set above, so it has to be multiplied in again. The left
    // factor acts first: the dog is fitted into the 128 square, then brought to the real size.
    painter.setTransform(fitDog(dog, QSizeF(kSize, kSize), 14.0) *
                         QTransform::fromScale(scale, scale));
    paintDog(painter, dog);
    return image;
}

}  // namespace horomi::glyphs
