// horomi-qr-images: the QR codes of pupils' results as pictures, for the
// test that an independent decoder reads every code we make.
//
//   horomi-qr-images FOLDER
//
// Writes FOLDER/NAME.pgm for the result of a sheet of each kind of button
// (20, 30, 45, 60 and 80 problems, mixed and of one family), for pupils of
// every kind (all right, all wrong, empty and unreadable answers, seats 1
// and 45), 10 pixels a module with a quiet zone of 4 modules, and
// FOLDER/codes.tsv: NAME, the code, the QR version and its modules a side.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "api/papers.h"
#include "api/qr_code.h"
#include "api/result_code.h"
#include "api/workbook.h"
#include "commands/command_table.h"
#include "printing/glyph_set.h"
#include "problems/splitmix64_seeds.h"

namespace {

using horomi::WrittenAnswer;

constexpr int kModulePixels = 10;
constexpr int kQuietModules = 4;

void writePgm(const std::string& file, const horomi::QrModules& qr) {
    const int side = (qr.size + 2 * kQuietModules) * kModulePixels;
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << side << " " << side << "\n255\n";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int mx = x / kModulePixels - kQuietModules;
            const int my = y / kModulePixels - kQuietModules;
            const bool dark = mx >= 0 && my >= 0 && mx < qr.size && my < qr.size && qr.at(mx, my);
            out.put(dark ? '\0' : '\xff');
        }
    }
}

// The answer of a pupil of that kind to the i-th problem.
WrittenAnswer answerOf(int kind, std::size_t i, std::int32_t right) {
    switch (kind) {
        case 0:
            return {WrittenAnswer::Kind::Number, right};
        case 1:
            return {WrittenAnswer::Kind::Number, right == 99 ? 0 : right + 1};
        case 2:
            return i % 2 == 0 ? WrittenAnswer{WrittenAnswer::Kind::Empty, 0}
                              : WrittenAnswer{WrittenAnswer::Kind::Unreadable, 0};
        default:
            return i % 4 == 0 ? WrittenAnswer{WrittenAnswer::Kind::Number, (right + 7) % 100}
                              : WrittenAnswer{WrittenAnswer::Kind::Number, right};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: horomi-qr-images FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const horomi::GlyphSet glyphs;
    std::ofstream table(folder + "/codes.tsv");
    // Worksheets of 20, 30, 45, 60 and 80 problems, the mixed sizes, and a
    // button of one family.
    const char* kButtonNames[] = {"BitBtn4",  "BitBtn9",  "BitBtn13", "BitBtn17", "BitBtn22",
                                  "BitBtn25", "BitBtn27", "BitBtn29", "BitBtn44"};
    std::uint64_t seed = 1;
    for (const char* name : kButtonNames) {
        std::size_t index = 0;
        while (horomi::kButtons[index].name != name) ++index;
        for (int kind = 0; kind < 4; ++kind, ++seed) {
            horomi::Splitmix64Seeds seeds(seed);
            horomi::Workbook workbook(seeds, glyphs);
            const horomi::PracticeSheet sheet =
                horomi::pressForPractice(workbook, index, "1", horomi::kPapers[0]).sheets.at(0);
            std::vector<WrittenAnswer> answers;
            for (std::size_t i = 0; i < sheet.problems.size(); ++i) {
                answers.push_back(answerOf(kind, i, sheet.problems[i].answer));
            }
            const std::optional<horomi::PupilResult> result =
                horomi::resultOfSheet(sheet, answers, static_cast<std::int32_t>(index),
                                      kind % 2 == 0 ? 1 : 45, 754'000, 530);
            if (!result) {
                std::cerr << "no result of " << name << "\n";
                return 1;
            }
            const std::string code = horomi::resultCode(*result);
            const horomi::QrModules qr = horomi::qrCodeOf(code);
            const std::string file = std::string(name) + "-" + std::to_string(kind);
            writePgm(folder + "/" + file + ".pgm", qr);
            table << file << "\t" << code << "\t" << qr.version << "\t" << qr.size << "\n";
        }
    }
    return 0;
}
