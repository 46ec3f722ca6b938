#pragma once

#include <QString>

#include "printing/page_recorder.h"
#include "printing/pdf_printer.h"

class QPrinter;

namespace horomi {

// The page of the printer's settings as a PdfPrinter takes it: the paper in
// points, the printable area's corner in device pixels, and its size as the
// sheets were laid out for (width x height device pixels).
PdfPageGeometry pdfGeometryOf(const QPrinter& settings, std::int32_t width, std::int32_t height);

// Writes every recorded page into one PDF file of as many pages, from the
// pictures encoded once. Throws Error when the file cannot be written; a
// file that was there before is then left as it was.
void writePdf(const PageRecorder& pages, const PdfPageGeometry& geometry,
              const PdfPictureSet& pictures, const QString& fileName);

}  // namespace horomi
