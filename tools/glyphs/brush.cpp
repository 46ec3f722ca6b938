#include "brush.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horomi::glyphs {
namespace {

// Relative brush width at arc length s of a stroke of length total.
double pressure(double s, double total, double width, StrokeEnd end, int strokeIndex) {
    const double t = total > 0 ? s / total : 0.0;
    // The brush lands with a little press, then settles.
    const double landing = 0.12 * std::exp(-s / (0.8 * width));
    // It lightens a little as the stroke goes on.
    double body = 1.0 - 0.10 * t;
    if (end == StrokeEnd::Sweep) {
        const double sweepFrom = 0.72;
        if (t > sweepFrom) {
            const double u = (t - sweepFrom) / (1.0 - sweepFrom);
            body *= 1.0 - 0.68 * u * u;
        }
    }
    // A hand never holds the pressure quite steady.
    const double wobble =
        0.035 * std::sin(2.0 * std::numbers::pi * s / (2.7 * width) + 1.3 * strokeIndex);
    return body + landing + wobble;
}

}  // namespace

QPainterPath brushInk(std::span<const Stroke> strokes, double width) {
    QPainterPath ink;
    ink.setFillRule(Qt::WindingFill);
    int index = 0;
    for (const Stroke& stroke : strokes) {
        const double total = stroke.path.length();
        // Dabs a small fraction of the brush apart merge into a smooth edge.
        const double step = width / 40.0;
        const int count = std::max(2, static_cast<int>(std::ceil(total / step)) + 1);
        for (int i = 0; i < count; ++i) {
            const double s = total * i / (count - 1);
            const QPointF centre = stroke.path.pointAtPercent(stroke.path.percentAtLength(s));
            const double radius = 0.5 * width * pressure(s, total, width, stroke.end, index);
            ink.addEllipse(centre, radius, radius);
        }
        // The tip lands slanted, as a brush held at an angle does: an oval
        // dab leaning from the upper left, just behind the stroke's start.
        const QPointF start = stroke.path.pointAtPercent(0.0);
        QPainterPath dab;
        dab.addEllipse(QPointF(0, 0), 0.66 * width, 0.46 * width);
        QTransform lean;
        lean.translate(start.x() - 0.06 * width, start.y() - 0.06 * width);
        lean.rotate(45.0);
        ink.addPath(lean.map(dab));
        ++index;
    }
    return ink;
}

QImage paintGlyph(QSize size, std::span<const Stroke> strokes, double width, int supersample) {
    QImage large(size * supersample, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::white);
    {
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(supersample, supersample);
        painter.fillPath(brushInk(strokes, width), Qt::black);
    }
    return large.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

}  // namespace horomi::glyphs
