// horomi-desktop-pdf: the PDF the desktop's preview writes with PDFに保存,
// for the browser tests to compare the page's download with.
//
//   horomi-desktop-pdf --seed SEED [--paper A4|B5|Letter] [--out FILE]
//                      --press INDEX COUNT KEYS [--press INDEX COUNT KEYS ...]
//
// SEED: the decimal seed of the splitmix64 seeds (problems/splitmix64_seeds.h), as
// the page's Workbook(SEED) takes it. Each --press
// is one press in the window with 印刷前に確認 ticked: INDEX the button's
// place in the button table (0..45), COUNT the text of the sheet-count box
// (it may be full-width or any junk, as typed), KEYS 1 when こたえも印刷 is
// ticked, else 0. The presses run in order on one worksheet state; the PDF
// of the last one is written to FILE (default: standard output), with the
// desktop's own pieces and not through api/workbook.h: the button's command
// on Worksheets, its sheets kept by the preview's PageRecorder on the
// paper's printable area, then replayed onto a PdfWriter making one
// document of the command. Exit status 1 with the message when the last
// press is refused or fails, 2 for a wrong command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/count_text.h"
#include "api/papers.h"
#include "commands/command_table.h"
#include "commands/worksheet_settings.h"
#include "commands/worksheets.h"
#include "printing/glyph_set.h"
#include "printing/page_recorder.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_writer.h"
#include "problems/random_source.h"
#include "problems/splitmix64_seeds.h"

namespace {

using namespace horomi;

struct Press {
    std::size_t button = 0;
    std::string countText;
    bool answerKeys = false;
};

struct Options {
    std::uint64_t seed = 0;
    const Paper* paper = &kDefaultPaper;
    std::string out;
    std::vector<Press> presses;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "horomi-desktop-pdf: " << problem << "\n"
              << "usage: horomi-desktop-pdf --seed SEED [--paper A4|B5|Letter] [--out FILE]\n"
              << "                          --press INDEX COUNT KEYS [--press ...]\n";
    std::exit(2);
}

std::uint64_t number(std::string_view text, std::uint64_t limit) {
    std::uint64_t value = 0;
    if (text.empty() || text.size() > 20) usage("not a number: " + std::string(text));
    for (const char c : text) {
        if (c < '0' || c > '9' || value > (limit - static_cast<std::uint64_t>(c - '0')) / 10) {
            usage("not a number up to " + std::to_string(limit) + ": " + std::string(text));
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

Options parse(std::span<char*> args) {
    Options options;
    bool seeded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const auto value = [&](std::size_t k) -> std::string_view {
            if (i + k >= args.size()) usage(std::string(arg) + " needs more values");
            return args[i + k];
        };
        if (arg == "--seed") {
            options.seed = number(value(1), UINT64_MAX);
            seeded = true;
            i += 1;
        } else if (arg == "--paper") {
            options.paper = paperByKey(value(1));
            if (options.paper == nullptr) usage("no such paper: " + std::string(value(1)));
            i += 1;
        } else if (arg == "--out") {
            options.out = value(1);
            i += 1;
        } else if (arg == "--press") {
            const std::size_t button = number(value(1), kButtons.size() - 1);
            options.presses.push_back({button, std::string(value(2)), value(3) == "1"});
            i += 3;
        } else {
            usage("unknown argument: " + std::string(arg));
        }
    }
    if (!seeded) usage("--seed is required");
    if (options.presses.empty()) usage("at least one --press is required");
    return options;
}

class StringSink final : public PdfJobSink {
public:
    void write(std::span<const std::byte> pdf) override {
        document.assign(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    }
    std::string document;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(std::span(argv, static_cast<std::size_t>(argc)).subspan(1));
    const GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    Splitmix64Seeds seeds(options.seed);
    RandomSource random(seeds);
    Worksheets worksheets(random, glyphs);
    worksheets.reset();
    const Rect& area = options.paper->geometry.printableArea;

    std::unique_ptr<PageRecorder> pages;
    std::string message;
    for (const Press& press : options.presses) {
        // The box as the window holds it: full-width characters become ASCII.
        const std::string text = normalizeCountText(press.countText);
        pages = std::make_unique<PageRecorder>(area.width(), area.height());
        try {
            worksheets.run(kButtons[press.button].command, readSpinText(text), *pages,
                           RunOptions{press.answerKeys});
            message.clear();
        } catch (const std::exception& error) {
            pages.reset();
            message = error.what();
        }
    }
    if (!pages || pages->pageCount() == 0) {
        std::cerr << "horomi-desktop-pdf: "
                  << (message.empty() ? std::string("the last press made no sheet") : message)
                  << "\n";
        return 1;
    }
    StringSink sink;
    PdfWriter printer(options.paper->geometry, pictures, sink, PdfDocuments::OnePerCommand);
    pages->replay(printer);
    if (options.out.empty()) {
        std::fwrite(sink.document.data(), 1, sink.document.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::ofstream file(options.out, std::ios::binary);
    file.write(sink.document.data(), static_cast<std::streamsize>(sink.document.size()));
    file.close();
    if (!file) {
        std::cerr << "horomi-desktop-pdf: cannot write " << options.out << "\n";
        return 1;
    }
    return 0;
}
