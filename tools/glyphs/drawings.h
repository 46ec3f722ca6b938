#pragma once

#include <QImage>

namespace horomi::glyphs {

// A black line drawing of a dog lying down, white inside its outline and
// transparent around it. 448 x 408, Format_ARGB32.
QImage drawDog();

// The small picture on the printer setup button. 16 x 16, Format_ARGB32.
QImage drawPrinterIcon();

// The application's icon: the dog on a round white tile, size x size
// (drawn for 128 and scaled), Format_ARGB32.
QImage drawAppIcon(int size = 128);

}  // namespace horomi::glyphs
