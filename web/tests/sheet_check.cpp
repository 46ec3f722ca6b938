// Checks the sheets a browser printed against the desktop's sheet reading.
//
//   sheet_check FILE
//   sheet_check --buttons
//
// --buttons prints the desktop's button table, a line a button in keyboard
// order: its index, object name, kind and spoken name.
//
// FILE holds cases, each the presses made on a fresh page and the pictures
// of every printed page as read back from the browser's own print-out, in
// device pixels of the printable area:
//
//   case NAME
//   paper AREA_WIDTH AREA_HEIGHT
//   seed SEED            (optional: the page's seed; the pages must then be
//                         the desktop's drawings for that seed exactly)
//   tolerance PIXELS     (optional, default 0: how far an edge may lie from
//                         the desktop's; a browser places a printed picture
//                         on its own grid, a CSS pixel for Chromium)
//   press BUTTON_INDEX SHEETS KEYS   (one line a press, in order; KEYS 0/1)
//   missed SHEET P...    (optional: the pages are instead the print of the
//                         problems P... (from 1, in reading order) of sheet
//                         SHEET (from 1) of the last press, each sheet's
//                         missed problems as a sheet of the same grid with
//                         its key)
//   sheet ROWS COLUMNS   (instead of presses: the pages are the print of the
//                         problems of the s lines that follow, as a sheet of
//                         that grid with its key, drawn as the desktop draws
//                         them exactly)
//   s NUM1 OP1 NUM2 OP2 NUM3 EQ   (one problem of that sheet, in reading order)
//   page                 (one per printed page of the last press, in order)
//   d PICTURE LEFT TOP WIDTH HEIGHT
//   end
//
// The same presses are replayed on the desktop's commands into a recording
// printer, and each printed page is read as the desktop tests read sheets:
// the page count and the label of each page (a key after each sheet), the
// problems a page shows, that each belongs to the families the presses put
// into the list (a mixed sheet: exactly the quotas), that every picture
// stands where the desktop's layout puts it for that paper, and that each
// key shows the right result right of every "=". Every edge of a picture
// within the tolerance of an edge the desktop's layout can draw on that
// paper is taken as that edge before the pages are read; the largest such
// move is reported. Prints "ok NAME (edges within N px)" or "FAIL NAME:
// reason" a line per case; exits 1 when any case failed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/command_table.h"
#include "commands/worksheets.h"
#include "printing/glyph_set.h"
#include "printing/print_worksheets.h"
#include "printing/testing/recording_printer.h"
#include "printing/testing/sheet_reading.h"
#include "problems/mixed_worksheet.h"
#include "problems/problem_families.h"
#include "problems/random_source.h"
#include "problems/testing/problem_key.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

using Drawing = RecordingPrinter::Drawing;
using Job = RecordingPrinter::Job;

struct Press {
    std::size_t button = 0;
    std::int32_t sheets = 0;
    bool keys = false;
};

struct Case {
    std::string name;
    std::int32_t areaWidth = 0;
    std::int32_t areaHeight = 0;
    std::optional<std::uint64_t> seed;
    std::int32_t tolerance = 0;
    std::vector<Press> presses;
    // The missed problems printed: the sheet (from 1) and its problems (from 1).
    std::int32_t missedSheet = 0;
    std::vector<std::size_t> missed;
    // A sheet of given problems printed with its key, without a press.
    std::int32_t sheetRows = 0;
    std::int32_t sheetColumns = 0;
    std::vector<ProblemRecord> sheet;
    std::vector<Job> pages;
};

// The order the desktop draws a sheet in: the label, the parentheses, then
// row by row from the left (an answer right after its "="). A print-out
// places pictures without keeping an order, so both sides are read in this.
void sortAsDrawn(Job& job) {
    const auto rank = [](PictureId p) {
        return p == PictureId::NameLabel || p == PictureId::AnswerLabel ? 0
               : p == PictureId::OpenParen                              ? 1
               : p == PictureId::CloseParen                             ? 2
                                                                        : 3;
    };
    std::stable_sort(job.drawings.begin(), job.drawings.end(),
                     [&](const Drawing& a, const Drawing& b) {
                         return std::tuple(rank(a.picture), a.rect.top, a.rect.left) <
                                std::tuple(rank(b.picture), b.rect.top, b.rect.left);
                     });
}

std::vector<Case> readCases(std::istream& in) {
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "case") {
            cases.emplace_back();
            words >> cases.back().name;
        } else if (cases.empty() || word.empty() || word == "end") {
            continue;
        } else if (word == "paper") {
            words >> cases.back().areaWidth >> cases.back().areaHeight;
        } else if (word == "seed") {
            std::uint64_t seed = 0;
            words >> seed;
            cases.back().seed = seed;
        } else if (word == "tolerance") {
            words >> cases.back().tolerance;
        } else if (word == "press") {
            Press p;
            int keys = 0;
            words >> p.button >> p.sheets >> keys;
            p.keys = keys != 0;
            cases.back().presses.push_back(p);
        } else if (word == "missed") {
            words >> cases.back().missedSheet;
            for (std::size_t problem = 0; words >> problem;) {
                cases.back().missed.push_back(problem);
            }
        } else if (word == "sheet") {
            words >> cases.back().sheetRows >> cases.back().sheetColumns;
        } else if (word == "s") {
            ProblemRecord r{};
            words >> r.num1 >> r.op1 >> r.num2 >> r.op2 >> r.num3 >> r.eq;
            cases.back().sheet.push_back(r);
        } else if (word == "page") {
            cases.back().pages.emplace_back();
        } else if (word == "d" && !cases.back().pages.empty()) {
            std::int32_t picture = 0, left = 0, top = 0, width = 0, height = 0;
            words >> picture >> left >> top >> width >> height;
            cases.back().pages.back().drawings.push_back(
                {{left, top, left + width, top + height}, static_cast<PictureId>(picture)});
        }
    }
    return cases;
}

std::string describe(const ProblemRecord& r) {
    return std::to_string(r.num1) + (r.op1 == CodePlus ? "+" : "-") + std::to_string(r.num2) +
           (r.op2 == CodePlus ? "+" : "-") + std::to_string(r.num3);
}

// The desktop's run of the same presses: its last press's jobs, its
// settings and the families its list then holds.
struct Desktop {
    std::vector<Job> jobs;
    WorksheetSettings settings;
    std::set<std::size_t> families;
    bool mixed = false;
};

Desktop replay(const Case& c, const GlyphSet& glyphs) {
    Splitmix64Seeds seeds(c.seed.value_or(1));
    RandomSource random(seeds);  // state 0 until the first shuffle reseeds it
    Worksheets worksheets(random, glyphs);
    worksheets.reset();
    Desktop desktop;
    for (const Press& p : c.presses) {
        RecordingPrinter printer(c.areaWidth, c.areaHeight);
        const Command& command = kButtons.at(p.button).command;
        // A mixed press prints at the size it selects (0: the one selected
        // before it) and then selects 1.
        const std::int32_t mixSize =
            command.mixSizeIndex == 0 ? worksheets.settings().mixSizeIndex : command.mixSizeIndex;
        worksheets.run(command, p.sheets, printer, {p.keys});
        desktop.jobs = std::move(printer.jobs);
        desktop.mixed = command.kind == CommandKind::Mixed;
        desktop.settings = worksheets.settings();
        if (desktop.mixed) {
            const MixQuota& quota = *mixQuotaFor(mixSize);
            desktop.settings.rows = quota.rows;
            desktop.settings.columns = quota.columns;
            desktop.settings.mixSizeIndex = mixSize;
        }
    }
    const ProblemList& list = worksheets.problems();
    for (std::int32_t i = 0; i < list.count(); ++i) {
        desktop.families.insert(familyOf(list.records()[static_cast<std::size_t>(i)]));
    }
    return desktop;
}

// The desktop's print of missed problems: those of a sheet it printed, as
// a sheet of the same grid followed by its key. False when the sheet or a
// problem is not there.
bool printMissed(Desktop& desktop, const Case& c, const GlyphSet& glyphs) {
    const auto sheet = static_cast<std::size_t>(c.missedSheet);
    if (sheet < 1 || sheet > desktop.jobs.size()) {
        return false;
    }
    const ReadSheet read = readSheet(desktop.jobs[sheet - 1]);
    auto list = std::make_unique<ProblemList>();
    std::vector<ProblemRecord> missed;
    for (const std::size_t problem : c.missed) {
        if (problem < 1 || problem > read.problems.size()) {
            return false;
        }
        missed.push_back(read.problems[problem - 1]);
    }
    list->assign(missed);
    RecordingPrinter printer(c.areaWidth, c.areaHeight);
    printWorksheets(printer, glyphs, *list,
                    {desktop.settings.rows, desktop.settings.columns, 1, true});
    desktop.jobs = std::move(printer.jobs);
    desktop.mixed = false;  // a part of a sheet: no quotas
    return true;
}

// The desktop's print of a sheet of the case's problems with its key.
Desktop printSheet(const Case& c, const GlyphSet& glyphs) {
    Desktop desktop;
    auto list = std::make_unique<ProblemList>();
    list->assign(c.sheet);
    RecordingPrinter printer(c.areaWidth, c.areaHeight);
    printWorksheets(printer, glyphs, *list, {c.sheetRows, c.sheetColumns, 1, true});
    desktop.jobs = std::move(printer.jobs);
    desktop.settings.rows = c.sheetRows;
    desktop.settings.columns = c.sheetColumns;
    for (const ProblemRecord& r : c.sheet) {
        desktop.families.insert(familyOf(r));
    }
    return desktop;
}

// Every left or right edge (x) and top or bottom edge (y) that a sheet or
// its key of this grid can draw on this page: a full sheet of two-digit
// numbers, with results of one to three glyphs.
struct Edges {
    std::set<std::int32_t> x;
    std::set<std::int32_t> y;
};

Edges layoutEdges(const GlyphSet& glyphs, std::int32_t width, std::int32_t height,
                  const WorksheetSettings& settings) {
    Edges edges;
    const auto slots = static_cast<std::size_t>(settings.rows * settings.columns);
    // Results 3, 12, -1 and -12: one, two, two and three glyphs.
    const ProblemRecord samples[] = {{1, CodePlus, 1, CodePlus, 1, CodeEquals, 0},
                                     {12, CodePlus, 12, CodeMinus, 12, CodeEquals, 0},
                                     {1, CodeMinus, 1, CodeMinus, 1, CodeEquals, 0},
                                     {1, CodeMinus, 12, CodeMinus, 1, CodeEquals, 0}};
    for (const ProblemRecord& sample : samples) {
        const std::vector<ProblemRecord> problems(slots, sample);
        RecordingPrinter printer(width, height);
        printer.beginDoc();
        drawSheetContent(printer, width, height,
                         {&glyphs, settings.rows, settings.columns, problems, true, {}});
        printer.endDoc();
        for (const Drawing& d : printer.jobs.at(0).drawings) {
            edges.x.insert({d.rect.left, d.rect.right});
            edges.y.insert({d.rect.top, d.rect.bottom});
        }
    }
    return edges;
}

// The edge of the set nearest to value when it lies within tolerance, else
// value itself; how far it moved goes into moved.
std::int32_t snap(std::int32_t value, const std::set<std::int32_t>& edges, std::int32_t tolerance,
                  std::int32_t& moved) {
    std::int32_t best = value;
    std::int32_t distance = tolerance + 1;
    const auto after = edges.lower_bound(value - tolerance);
    for (auto it = after; it != edges.end() && *it <= value + tolerance; ++it) {
        if (std::abs(*it - value) < distance) {
            distance = std::abs(*it - value);
            best = *it;
        }
    }
    if (best != value) {
        moved = std::max(moved, distance);
    }
    return best;
}

class Checker {
public:
    Checker(const Case& c, const GlyphSet& glyphs) : m_case(c), m_glyphs(glyphs) {}

    // The largest move of an edge onto the layout's, after run().
    std::int32_t largestMove() const { return m_moved; }

    std::vector<std::string> run() {
        const bool printsSheet = !m_case.sheet.empty();
        if (m_case.presses.empty() && !printsSheet) {
            fail("no press");
            return m_failures;
        }
        Desktop desktop = printsSheet ? printSheet(m_case, m_glyphs) : replay(m_case, m_glyphs);
        const bool printsMissed = m_case.missedSheet != 0;
        if (printsMissed && !printMissed(desktop, m_case, m_glyphs)) {
            fail("no such sheet or problem to print as missed");
            return m_failures;
        }
        const bool keys = printsMissed || printsSheet || m_case.presses.back().keys;
        std::vector<Job> pages = m_case.pages;
        if (pages.size() != desktop.jobs.size()) {
            fail("the browser printed " + std::to_string(pages.size()) + " pages, the desktop " +
                 std::to_string(desktop.jobs.size()));
        }
        std::vector<Job> wanted = desktop.jobs;
        if (m_case.tolerance > 0) {
            const Edges edges =
                layoutEdges(m_glyphs, m_case.areaWidth, m_case.areaHeight, desktop.settings);
            for (Job& job : pages) {
                for (Drawing& d : job.drawings) {
                    d.rect = {snap(d.rect.left, edges.x, m_case.tolerance, m_moved),
                              snap(d.rect.top, edges.y, m_case.tolerance, m_moved),
                              snap(d.rect.right, edges.x, m_case.tolerance, m_moved),
                              snap(d.rect.bottom, edges.y, m_case.tolerance, m_moved)};
                }
            }
        }
        for (Job& job : pages) sortAsDrawn(job);
        for (Job& job : wanted) sortAsDrawn(job);

        const std::size_t n = std::min(pages.size(), wanted.size());
        ReadSheet sheet;
        for (std::size_t i = 0; i < n && m_failures.size() < 8; ++i) {
            const std::string at = "page " + std::to_string(i + 1) + ": ";
            const Job& page = pages[i];
            const bool isKey = keys && i % 2 == 1;
            const PictureId label = isKey ? PictureId::AnswerLabel : PictureId::NameLabel;
            if (page.drawings.empty() || page.drawings[0].picture != label) {
                fail(at + (isKey ? "an answer sheet must start with こたえ"
                                 : "a sheet must start with なまえ"));
                continue;
            }
            // A key reads as its sheet: its answers would run into the
            // next problem's numbers.
            if (!isKey) {
                sheet = readSheet(page);
            }
            const auto count = [](const Job& job) {
                return static_cast<std::size_t>(
                    std::count_if(job.drawings.begin(), job.drawings.end(),
                                  [](const Drawing& d) { return d.picture == PictureId::Equals; }));
            };
            if (count(page) != count(wanted[i]) || sheet.problems.size() != count(page)) {
                fail(at + std::to_string(count(page)) + " problems (" +
                     std::to_string(sheet.problems.size()) + " read), the desktop " +
                     std::to_string(count(wanted[i])));
            }
            if (!isKey && !printsSheet) {  // a sheet's problems are drawn exactly instead
                checkFamilies(at, sheet, desktop);
            } else if (isKey) {
                checkKey(at, pages[i - 1], page);
            }
            checkPlaces(at, page, sheet, desktop.settings, isKey);
            if ((m_case.seed || printsSheet) && page.drawings != wanted[i].drawings) {
                fail(at + "not the desktop's drawing of the same seed or problems");
            }
        }
        return m_failures;
    }

private:
    void fail(const std::string& why) { m_failures.push_back(why); }

    void checkFamilies(const std::string& at, const ReadSheet& read, const Desktop& desktop) {
        std::map<std::size_t, std::int32_t> perFamily;
        for (const ProblemRecord& r : read.problems) {
            const std::size_t family = familyOf(r);
            if (family == kFamilyCount) {
                fail(at + describe(r) + " is no problem of any family");
                return;
            }
            if (!desktop.families.contains(family)) {
                fail(at + describe(r) + " (" + std::string(kProblemFamilies[family].caption) +
                     ") is not of the families pressed");
                return;
            }
            ++perFamily[family];
        }
        if (!desktop.mixed) {
            return;
        }
        const MixQuota& quota = *mixQuotaFor(desktop.settings.mixSizeIndex);
        for (std::size_t f = 0; f < kFamilyCount; ++f) {
            if (perFamily[f] != quota.quota(f)) {
                fail(at + std::to_string(perFamily[f]) + " problems of " +
                     std::string(kProblemFamilies[f].caption) + ", the quota is " +
                     std::to_string(quota.quota(f)));
            }
        }
        std::set<ProblemKey> distinct;
        for (const ProblemRecord& r : read.problems) distinct.insert(keyOf(r));
        if (distinct.size() != read.problems.size()) {
            fail(at + "a mixed sheet shows a problem twice");
        }
    }

    void checkKey(const std::string& at, const Job& sheet, const Job& key) {
        const auto answers = readAnswers(sheet, key);
        if (!answers) {
            fail(at + "the answer sheet is not its sheet with answers added");
            return;
        }
        const ReadSheet read = readSheet(sheet);
        if (answers->size() != read.problems.size()) {
            fail(at + "answers for " + std::to_string(answers->size()) + " of " +
                 std::to_string(read.problems.size()) + " problems");
            return;
        }
        for (std::size_t p = 0; p < answers->size(); ++p) {
            const AnswerReading& answer = (*answers)[p];
            const std::optional<std::int32_t> shown = readNumber(answer.glyphs);
            const std::optional<std::int32_t> right = problemResult(read.problems[p]);
            if (shown != right) {
                fail(at + describe(read.problems[p]) + " = " +
                     (shown ? std::to_string(*shown) : std::string("?")));
                return;
            }
            for (const Drawing& d : answer.glyphs) {
                if (d.rect.left <= answer.equals.rect.right ||
                    d.rect.top != answer.equals.rect.top) {
                    fail(at + "an answer of " + describe(read.problems[p]) +
                         " is not right of its \"=\"");
                    return;
                }
            }
        }
    }

    // Every picture where the desktop's layout puts it for this paper: the
    // problems read off the page drawn again by the desktop's own drawing.
    void checkPlaces(const std::string& at, const Job& page, const ReadSheet& read,
                     const WorksheetSettings& settings, bool answers) {
        RecordingPrinter again(m_case.areaWidth, m_case.areaHeight);
        again.beginDoc();
        drawSheetContent(again, m_case.areaWidth, m_case.areaHeight,
                         {&m_glyphs, settings.rows, settings.columns, read.problems, answers, {}});
        again.endDoc();
        Job want = again.jobs.at(0);
        sortAsDrawn(want);
        if (want.drawings == page.drawings) {
            return;
        }
        std::size_t i = 0;
        while (i < want.drawings.size() && i < page.drawings.size() &&
               want.drawings[i] == page.drawings[i]) {
            ++i;
        }
        const auto show = [](const std::vector<Drawing>& ds, std::size_t k) {
            if (k >= ds.size()) return std::string("nothing");
            const Drawing& d = ds[k];
            return "picture " + std::to_string(static_cast<int>(d.picture)) + " at " +
                   std::to_string(d.rect.left) + "," + std::to_string(d.rect.top) + " size " +
                   std::to_string(d.rect.width()) + "x" + std::to_string(d.rect.height());
        };
        fail(at + "drawing " + std::to_string(i + 1) + " is " + show(page.drawings, i) +
             ", the desktop's layout has " + show(want.drawings, i));
    }

    const Case& m_case;
    const GlyphSet& m_glyphs;
    std::vector<std::string> m_failures;
    std::int32_t m_moved = 0;
};

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sheet_check FILE | sheet_check --buttons\n";
        return 2;
    }
    if (std::string_view(argv[1]) == "--buttons") {
        for (std::size_t i = 0; i < horomi::kButtons.size(); ++i) {
            const horomi::ButtonRow& b = horomi::kButtons[i];
            const char* kind = b.command.kind == horomi::CommandKind::Worksheet ? "worksheet"
                               : b.command.kind == horomi::CommandKind::Mixed   ? "mixed"
                                                                                : "printerSettings";
            std::cout << i << " " << b.name << " " << kind << " " << horomi::spokenName(b) << "\n";
        }
        return 0;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "sheet_check: cannot read " << argv[1] << "\n";
        return 2;
    }
    const horomi::GlyphSet glyphs;
    const std::vector<horomi::Case> cases = horomi::readCases(in);
    if (cases.empty()) {
        std::cerr << "sheet_check: no case in " << argv[1] << "\n";
        return 2;
    }
    bool allGood = true;
    for (const horomi::Case& c : cases) {
        horomi::Checker checker(c, glyphs);
        const std::vector<std::string> failures = checker.run();
        if (failures.empty()) {
            std::cout << "ok " << c.name << " (edges within " << checker.largestMove() << " px)\n";
            continue;
        }
        allGood = false;
        for (const std::string& why : failures)
            std::cout << "FAIL " << c.name << ": " << why << "\n";
    }
    return allGood ? 0 : 1;
}
