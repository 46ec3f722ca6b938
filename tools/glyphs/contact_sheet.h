#pragma once

#include <QImage>
#include <QString>

namespace horomi::glyphs {

// Every picture in `assetsDir` as it was written, enlarged on grey tiles so
// that white margins and transparency show, then the sample problem
// 12 - 2 - 2 = and the top of an A4 sheet at 600 dpi laid out as printing
// lays it out, both drawn from the pictures alone.
QImage contactSheet(const QString& assetsDir);

}  // namespace horomi::glyphs
