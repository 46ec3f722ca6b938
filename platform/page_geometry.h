#pragma once

#include <cstdint>

#include "printing/pdf_writer.h"

class QPrinter;

namespace horomi {

// The page as printer settings give it: the paper in whole points and the
// printable area in device pixels, rounded as Qt's own PDF engine rounds
// them, so that a sheet lands where a PDF QPrinter of the same settings
// would put it.
PdfPageGeometry pdfPageGeometry(const QPrinter& settings);

// The same page for sheets laid out on width x height device pixels (pages
// prepared before the settings changed): the printable area keeps its
// corner and takes that size.
PdfPageGeometry pdfPageGeometry(const QPrinter& settings, std::int32_t width, std::int32_t height);

}  // namespace horomi
