#pragma once

#include <string_view>

#include <QImage>
#include <QString>

namespace horomi {

// The program's UTF-8 texts as Qt strings.
QString toQString(std::string_view text);

// A picture compiled into the program, decoded by Qt (PNG through libpng and
// zlib); a null image when there is none of that name.
QImage embeddedImage(std::string_view name);

}  // namespace horomi
