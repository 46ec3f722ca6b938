#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "printing/pdf_writer.h"

namespace horomi {

// A paper a sheet can be printed on, and its page exactly as the desktop's
// QPrinter lays it out for that paper when it makes a PDF: high resolution,
// the default margins (the printable area in device pixels from the paper's
// top-left corner).
struct Paper {
    std::string_view key;      // "A4", "B5", "Letter"
    std::string_view caption;  // as the user reads it
    double widthMm;
    double heightMm;
    PdfPageGeometry geometry;
};

inline constexpr std::array<Paper, 3> kPapers{{
    {"A4", "A4", 210, 297, {595, 842, 1200, {167, 167, 167 + 9583, 167 + 13699}}},
    // JIS B5, the B5 of Japanese schools.
    {"B5", "B5", 182, 257, {516, 729, 1200, {167, 167, 167 + 8266, 167 + 11816}}},
    {"Letter", "レター", 215.9, 279.4, {612, 792, 1200, {167, 167, 167 + 9866, 167 + 12866}}},
}};

inline constexpr const Paper& kDefaultPaper = kPapers[0];

// The paper of a key; nullptr for a key that names none.
constexpr const Paper* paperByKey(std::string_view key) {
    for (const Paper& paper : kPapers) {
        if (paper.key == key) {
            return &paper;
        }
    }
    return nullptr;
}

}  // namespace horomi
