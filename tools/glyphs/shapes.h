#pragma once

#include <QSize>
#include <QString>

#include <vector>

#include "brush.h"

namespace horomi::glyphs {

// One picture of the glyph set: its file name in assets/, its size in
// pixels, and the brush strokes it is written with.
struct GlyphDrawing {
    QString fileName;
    QSize size;
    std::vector<Stroke> strokes;
    double brushWidth;
};

// Image1 ... Image15, Image17 (なまえ) and AnswerLabel (こたえ), in that order.
std::vector<GlyphDrawing> glyphDrawings();

}  // namespace horomi::glyphs
