#pragma once

#include <QImage>
#include <QPainterPath>
#include <QSize>

#include <span>
#include <vector>

namespace horomi::glyphs {

// How a brush stroke leaves the paper: lifted where it stops, or swept off
// so that it thins to a point.
enum class StrokeEnd { Stop, Sweep };

struct Stroke {
    QPainterPath path;  // the centre line, in pixels of the finished picture
    StrokeEnd end = StrokeEnd::Stop;
};

// The ink of a brush of the given width drawn along every stroke: the union
// of round dabs whose size follows the brush pressure (a small press where
// the brush lands, a slight thinning towards the end, a taper on a sweep).
// Deterministic: the same strokes always give the same outline.
QPainterPath brushInk(std::span<const Stroke> strokes, double width);

// Black brush strokes on white, drawn `supersample` times larger and scaled
// down so that the edges are smooth. Format_RGB888.
QImage paintGlyph(QSize size, std::span<const Stroke> strokes, double width, int supersample = 8);

}  // namespace horomi::glyphs
