/*
 * Halves the spare space on each axis; a window 200 too wide gives -100, raised to 0.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace horomi {

QPoint windowPlacement(const QRect& available, const QSize& size) {
    return {available.left() + std::max(0, (available.width() - size.width()) / 2),
            available.top() + std::max(0, (available.height() - size.height()) / 2)};
}

}  // namespace horomi
