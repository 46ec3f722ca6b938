#pragma once

// What poppler's command-line tools read from a PDF file, for tests.

#include <filesystem>
#include <vector>

namespace horomi {

// One image drawing of a PDF: the page it is on (from 1) and the image
// object it draws.
struct ImageDrawing {
    int page = 0;
    int object = 0;
};

// Every image drawing of a PDF file, page by page, as pdfimages -list shows
// them; none when the file cannot be read.
std::vector<ImageDrawing> imageDrawings(const std::filesystem::path& pdf);

// The number of pages of a PDF file (pdfinfo), -1 when it cannot be read.
int pageCount(const std::filesystem::path& pdf);

}  // namespace horomi
