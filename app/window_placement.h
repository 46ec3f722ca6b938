#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace horomi {

// Where a window of the given size starts: centred on the screen's available
// area, and never with its top-left corner outside it, so that the title bar
// can be reached even when the window is larger than the screen.
QPoint windowPlacement(const QRect& available, const QSize& size);

}  // namespace horomi
