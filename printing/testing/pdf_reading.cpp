#include "printing/testing/pdf_reading.h"

#include <sstream>
#include <string>

#include "printing/testing/run_program.h"

namespace horomi {

std::vector<ImageDrawing> imageDrawings(const std::filesystem::path& pdf) {
    // Two header lines, then a line a drawing: the page first, the object
    // number in the eleventh column.
    std::istringstream lines(runProgram({"pdfimages", "-list", pdf.string()}).output);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::vector<ImageDrawing> drawings;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ImageDrawing drawing;
        std::string skip;
        fields >> drawing.page;
        for (int column = 1; column < 10; ++column) {
            fields >> skip;
        }
        if (fields >> drawing.object) {  // not a warning of the tool's
            drawings.push_back(drawing);
        }
    }
    return drawings;
}

int pageCount(const std::filesystem::path& pdf) {
    std::istringstream lines(runProgram({"pdfinfo", pdf.string()}).output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Pages:")) {
            int pages = -1;
            std::istringstream(line.substr(6)) >> pages;
            return pages;
        }
    }
    return -1;
}

}  // namespace horomi
