// The module the page and its worker load: the api/ interface through embind,
// as structured values (value_object records, arrays, typed arrays). Its
// interface is written down once, in horomi-core.d.mts beside this file.
// Under Node, load it with web/core/node-loader.mjs.
//
// Nothing thrown reaches JavaScript: a failure is the message of its
// answer, already as the page's message box shows it (messages/report_text.h).

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include "api/count_text.h"
#include "api/papers.h"
#include "api/recorded_pages.h"
#include "api/window_layout.h"
#include "api/workbook.h"
#include "commands/command_table.h"
#include "messages/class_words.h"
#include "messages/practice_words.h"
#include "messages/print_words.h"
#include "messages/report_text.h"
#include "messages/wording.h"
#include "printing/error.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/print_worksheets.h"
#include "problems/random_source.h"
#include "problems/splitmix64_seeds.h"
#include "web/core/practice_binding.h"
#include "web/core/values.h"

namespace horomi {
namespace {

using emscripten::val;

// ---- the records the module hands out (their fields are bound below) ----

struct FontView {
    std::string face;  // "tahoma" or "pgothic"
    std::int32_t pixelSize;
    bool bold;
    std::string colour;  // "#rrggbb"
};

// The shape shared by labels, check boxes, the practice box and the class button. controlOf()
// fills it from a ControlLook, and controls() then replaces the caption of the last two.
struct ControlView {
    std::string name;
    std::int32_t left, top, width, height;
    std::string caption;
    FontView font;
};

// The index is the row's position in kButtons, so reordering that table renumbers the buttons the
// page knows.
struct ButtonView {
    std::int32_t index;
    std::string name;
    std::int32_t left, top, width, height;
    std::string caption;
    std::string face;  // "large", "small" or "plain"
    FontView font;
    std::string spoken;
    std::string kind;  // "worksheet", "mixed" or "printerSettings"
};

// The text is the caption of kSheetCountBox itself, while the label is the caption of a separate
// control, kSheetCountLabel.
struct CountBoxView {
    std::string name;
    std::int32_t left, top, width, height;
    std::string text;
    std::string label;
    FontView font;
};

struct DecorationView {
    std::string name;
    std::int32_t left, top, width, height;
};

// A corner and a size, where the Rect it is made from is read through left, top, width() and
// height(). JavaScript knows this record as "Place".
struct AreaView {
    std::int32_t left, top, width, height;
};

struct PaperView {
    std::string key;
    std::string caption;
    double widthMm;
    double heightMm;
    std::int32_t resolution;
    AreaView area;
};

struct ClientView {
    std::int32_t width;
    std::int32_t height;
    std::string colour;
};

// controls() fills these with the browser's wording of four causes, so the page holds them as
// plain strings and can show one without another call into the module.
struct PageMessages {
    std::string outOfMemory;
    std::string picturesNotLoaded;
    std::string workStopped;
    std::string unexpected;
};

// A field added to this record reaches JavaScript only when it is also bound in
// EMSCRIPTEN_BINDINGS below; the same goes for the other records.
struct Controls {
    ClientView client;
    std::string title;
    Shaped<"Button[]"> buttons;
    Shaped<"Control[]"> labels;
    CountBoxView countBox;
    Shaped<"Control[]"> checkBoxes;
    ControlView practiceBox;
    ControlView classButton;
    DecorationView decoration;
    Shaped<"Paper[]"> papers;
    std::string defaultPaper;
    PageMessages messages;
    Shaped<"number[]"> pictures;
};

struct CountTextRules {
    WordTable ascii;  // each character that reads as an ASCII one, and that character
    // The accepted characters run together in UTF-8, in ascending code order and with no
    // separator.
    std::string accepted;
};

// A refused press has ok false, the message to show and 0 pages. The countText is filled even then
// by press(), so the page has a text for the box either way; printMissed() takes no count and
// leaves it empty.
struct PressAnswer {
    bool ok;
    std::string message;
    std::int32_t pages;
    std::string countText;
};

// The items are one flat run of numbers: for each page its item count, then five numbers an item
// (picture, left, top, width, height). A page of two items takes 1 + 2 x 5 = 11 numbers.
struct PagesAnswer {
    Int32Values items;
    std::string message;
};

// There is no ok flag here: a failure is an empty array with a message, a success an empty
// message.
struct PdfAnswer {
    ByteValues bytes;
    std::string message;
};

// ---- helpers ----

// The pictures, decoded and encoded once for every workbook of the module.
const PdfPictureSet& pictures() {
    // Both are built on the first call and then kept. The glyphs must stay declared first, because
    // the set is constructed from them and is destroyed before them.
    static const GlyphSet glyphs;
    static const PdfPictureSet set(glyphs);
    return set;
}

// Seeds read from the browser's high-resolution clock, as the desktop reads
// its counter: the low 32 bits of the microseconds.
class BrowserSeeds final : public SeedSource {
public:
    std::uint32_t nextSeed() override {
        // The clock gives milliseconds as a double. It goes through 64 bits first, since
        // converting a double too large for 32 bits straight to uint32_t is undefined. At
        // 5,000,000 ms the count is 5,000,000,000 microseconds and the seed is that less 2^32,
        // 705,032,704. The seed starts over about every 71.6 minutes.
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    }
};

// The facts may be left out for a cause that stands alone; paperOf(), for one, throws with the
// paper's key in them.
std::string browserText(Cause cause, const ErrorDetails& facts = {}) {
    return reportText(wording(cause, facts, Edition::Browser));
}

// The message box's text of a failure: our own errors worded from their
// cause, in the browser's words where they differ.
std::string messageOf(std::exception_ptr failure) {
    // Throwing the failure again lets the catch clauses sort it by type. The pointer must not be
    // null, so callers pass std::current_exception() from inside their own catch block.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        // This clause has to come before the one for std::exception, from which std::bad_alloc
        // derives; otherwise running out of memory would be shown as the library's what() text.
        return browserText(Cause::OutOfMemory);
    } catch (const Error& error) {
        return browserText(error.cause(), error.details());
    } catch (const std::exception& error) {
        // An exception that is not ours has no cause to word, so its own what() text is shown,
        // still laid out by reportText().
        return reportText(error.what());
    } catch (...) {
        // Reached by a thrown value that is no std::exception, which has no text to read.
        return browserText(Cause::Unexpected);
    }
}

std::string colour(std::uint32_t rgb) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "#";
    // Six hexadecimal digits, the highest first: the shifts are 20, 16, 12, 8, 4 and 0, so
    // 0x0A1B2C becomes "#0a1b2c". Bits above the lowest 24 are ignored, and leading zeros are kept
    // as CSS needs them.
    for (int shift = 20; shift >= 0; shift -= 4) {
        out += kHex[(rgb >> shift) & 0xFu];
    }
    return out;
}

// The colour's enumerator value is read as the number 0xRRGGBB itself. A face other than Tahoma is
// given as "pgothic", so a third face would need its own case here.
FontView fontOf(Face face, std::int32_t pixelSize, bool bold, TextColour textColour) {
    return {face == Face::Tahoma ? "tahoma" : "pgothic", pixelSize, bold,
            colour(static_cast<std::uint32_t>(textColour))};
}

// The braces fill ControlView by position. The four place values have one type, so swapping two of
// them here or in the struct would still compile and move the controls.
ControlView controlOf(const ControlLook& look) {
    return {std::string(look.name),
            look.left,
            look.top,
            look.width,
            look.height,
            std::string(look.caption),
            fontOf(look.face, look.pixelSize, look.bold, look.colour)};
}

// Plain leaves the switch for the return below it. With no default case, a compiler that warns
// about unhandled enumerators can point out a new face here, and the function still returns on
// every path.
std::string buttonFaceName(ButtonFace face) {
    switch (face) {
        case ButtonFace::Large:
            return "large";
        case ButtonFace::Small:
            return "small";
        case ButtonFace::Plain:
            break;
    }
    return "plain";
}

// Built like buttonFaceName(): the last kind takes the return after the switch. The page receives
// these strings in place of enumerator numbers, so renumbering CommandKind does not change what it
// sees.
std::string kindName(CommandKind kind) {
    switch (kind) {
        case CommandKind::Worksheet:
            return "worksheet";
        case CommandKind::Mixed:
            return "mixed";
        case CommandKind::PrinterSettings:
            break;
    }
    return "printerSettings";
}

// ---- the module's functions ----

// The window's tables for the site generator: every control, the papers,
// the page's own failures and the sheet pictures' ids.
Controls controls() {
    std::vector<ButtonView> buttons;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonRow& row = kButtons[i];
        // The font comes from the button's face and not from its row, so all buttons of one face
        // share one look.
        const TextLook look = lookOf(row.face);
        buttons.push_back({static_cast<std::int32_t>(i), std::string(row.name), row.place.left,
                           row.place.top, row.place.width, row.place.height,
                           std::string(row.caption), buttonFaceName(row.face),
                           fontOf(look.face, look.pixelSize, look.bold, look.colour),
                           spokenName(row), kindName(row.command.kind)});
    }
    std::vector<ControlView> labels;
    for (const ControlLook& look : kLabels) {
        labels.push_back(controlOf(look));
    }
    std::vector<ControlView> checkBoxes;
    for (const ControlLook& look : kCheckBoxes) {
        checkBoxes.push_back(controlOf(look));
    }
    // Place and font come from the window's table, but the caption is taken from the practice
    // words, so a change to the table's caption does not show on the page.
    ControlView practiceBox = controlOf(kPracticeBox);
    practiceBox.caption = practiceWord(PracticeWord::SolveOnScreen);
    ControlView classButton = controlOf(kClassButton);
    classButton.caption = classWord(ClassWord::ViewCaption);
    std::vector<PaperView> papers;
    for (const Paper& paper : kPapers) {
        const Rect& area = paper.geometry.printableArea;
        papers.push_back({std::string(paper.key),
                          std::string(paper.caption),
                          paper.widthMm,
                          paper.heightMm,
                          paper.geometry.resolution,
                          {area.left, area.top, area.width(), area.height()}});
    }
    // The enumerators go out as plain numbers; pictureBytes() casts such a number back to a
    // PictureId.
    std::vector<std::int32_t> pictureIds;
    for (const PictureId id : kSheetPictures) {
        pictureIds.push_back(static_cast<std::int32_t>(id));
    }
    const ControlLook& count = kSheetCountBox;
    // Designated initialisers must follow the order in which Controls declares its fields, or this
    // does not compile. The nested braces are filled by position and get no such check.
    return {
        .client = {kClientWidth, kClientHeight, colour(kWindowColour)},
        .title = std::string(kApplicationTitle),
        .buttons = arrayOf(buttons),
        .labels = arrayOf(labels),
        .countBox = {std::string(count.name), count.left, count.top, count.width, count.height,
                     std::string(count.caption), std::string(kSheetCountLabel.caption),
                     fontOf(count.face, count.pixelSize, count.bold, count.colour)},
        .checkBoxes = arrayOf(checkBoxes),
        .practiceBox = practiceBox,
        .classButton = classButton,
        .decoration = {std::string(kDecoration.name), kDecoration.left, kDecoration.top,
                       kDecoration.width, kDecoration.height},
        .papers = arrayOf(papers),
        .defaultPaper = std::string(kDefaultPaper.key),
        .messages = {browserText(Cause::OutOfMemory), browserText(Cause::PicturesNotLoaded),
                     browserText(Cause::WorkStopped), browserText(Cause::Unexpected)},
        .pictures = arrayOf(pictureIds),
    };
}

// Encodes one UTF-16 unit in one to three bytes, which is enough for everything up to U+FFFF. The
// unit must not be half of a surrogate pair, as the result would not be valid UTF-8;
// countTextRules() skips those before it calls this.
std::string utf8Of(char16_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+FF11, the full-width 1, takes this branch: 0xF, 0x3C and 0x11 are its bits in groups
        // of 4, 6 and 6, giving the bytes EF BC 91.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The count box's character rules (api/count_text.h) as a table, for the
// page to apply while it is typed into: the page cannot wait for its worker
// between two keys.
CountTextRules countTextRules() {
    val ascii = val::object();
    std::string accepted;
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const auto c = static_cast<char16_t>(unit);
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;  // half a character: never one of the box's
        }
        // Only characters that change are put in the table, so one that is missing from it stands
        // for itself.
        if (countTextAscii(c) != c) {
            ascii.set(utf8Of(c), utf8Of(countTextAscii(c)));
        }
        // The test is made on the character as typed, not on its ASCII form, so each accepted form
        // is listed in its own right.
        if (countTextAccepts(c)) {
            accepted += utf8Of(c);
        }
    }
    return {ascii, accepted};
}

ByteValues pictureBytes(std::int32_t id) {
    // The id comes from JavaScript and may be any number. One that is no sheet picture gets an
    // empty array, before the glyphs are asked for it.
    if (!sheetPictureIndex(static_cast<PictureId>(id))) {
        return uint8Array({});
    }
    // The first call of pictures(), from here or from a new workbook, does the decoding and
    // encoding for the whole set, so it can take much longer than later ones.
    return uint8Array(pictures().glyphs().picture(static_cast<PictureId>(id)).encoded());
}

std::string normalize(const std::string& text) { return normalizeCountText(text); }
std::int32_t readCount(const std::string& text) { return readSheetCount(text); }
std::string stepCount(const std::string& text, std::int32_t delta) {
    return stepCountText(text, delta);
}

// The words of printing's dialogs by the names the page knows them by.
WordTable printWordTable() { return wordTableOf(printWords()); }

// The pages a press of the count box's text prints, answer sheets included,
// for the progress to count to before the press is made.
double plannedPages(const std::string& countText, bool answerKeys) {
    // A negative count is taken as 0 before the jobs are counted. The result is a double because
    // that is JavaScript's own number type, exact for whole numbers up to 2^53.
    return static_cast<double>(
        jobsOfSheets(std::max<std::int32_t>(0, readSheetCount(countText)), answerKeys));
}

// The seeds a workbook's random source is reseeded from: decimal text is a seed.
std::optional<std::uint64_t> seedOf(std::string_view text) {
    // The largest 64-bit number has 20 digits, so a longer text is refused at once. Leading zeros
    // count towards the 20.
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t seed = 0;
    for (const char c : text) {
        // The bound is tested before the multiplication and leaves room for any next digit. It is
        // 1844674407370955160: ten times that plus 9 is 18446744073709551609, which still fits,
        // and that is the largest seed read. A sign, a space or a point also ends the reading.
        if (c < '0' || c > '9' || seed > (UINT64_MAX - 9) / 10) {
            return std::nullopt;
        }
        seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return seed;
}

// Decimal text gives a repeatable run of seeds. Any other text, the empty one included, is no
// error: it selects the clock, so two workbooks then differ.
std::unique_ptr<SeedSource> seedsFor(const std::string& seedText) {
    if (const std::optional<std::uint64_t> seed = seedOf(seedText)) {
        return std::make_unique<Splitmix64Seeds>(*seed);
    }
    return std::make_unique<BrowserSeeds>();
}

// Turns an unknown key into an Error that names it. Callers must be inside a try block, as the
// methods of WorkbookBinding are, so that the page gets a message and not an exception.
const Paper& paperOf(const std::string& key) {
    const Paper* paper = paperByKey(key);
    if (paper == nullptr) {
        throw Error(Cause::NoSuchPaper, {.paper = key});
    }
    return *paper;
}

// One page's workbook: the state between presses and the pages of the last.
class WorkbookBinding {
public:
    explicit WorkbookBinding(const std::string& seedText)
        : m_seeds(seedsFor(seedText)), m_workbook(*m_seeds, pictures().glyphs()) {}

    // Runs one press into a fresh RecordedPages, which pageItems() and pdf() read until the next
    // press() or printMissed().
    PressAnswer press(std::int32_t buttonIndex, const std::string& countText, bool answerKeys,
                      const std::string& paperKey) {
        // The old pages go first, so after a failed press nothing from the press before can be
        // shown or printed by mistake.
        m_pages.reset();
        // A first value for the box, returned if the button's lookup throws before the command's
        // own text is known.
        std::string after = normalizeCountText(countText);
        try {
            const ButtonRow& row = buttonAt(static_cast<std::size_t>(buttonIndex));
            // Worked out before the press itself, so that a failure in the paper or the printing
            // still returns the text this command leaves in the box.
            after = countTextAfter(row.command, countText);
            m_pages = std::make_unique<RecordedPages>(paperOf(paperKey));
            m_workbook.press(row.command, countText, RunOptions{answerKeys}, m_pages->printer());
        } catch (...) {
            // The press may have failed after recording some pages; dropping them makes
            // pageCount() 0, in agreement with the answer.
            m_pages.reset();
            return {false, messageOf(std::current_exception()), 0, after};
        }
        return {true, "", pageCount(), after};
    }

    // Gives 0 before the first press and after a failed one, which lets pageItems() use it without
    // testing m_pages.
    std::int32_t pageCount() const {
        return m_pages ? static_cast<std::int32_t>(m_pages->pageCount()) : 0;
    }

    PagesAnswer pageItems(std::int32_t first, std::int32_t count) const {
        try {
            std::vector<std::int32_t> out;
            // Added in 64 bits, since first + count can pass the 32-bit range. A negative count is
            // taken as 0, and the end is cut to the pages there are.
            const std::int64_t end =
                std::min<std::int64_t>(pageCount(), std::int64_t{first} + std::max(count, 0));
            // A negative start is cut to 0 without moving the end: first -2 and count 5 give pages
            // 0 to 2. With no pages the end is at most 0, so the loop does not run and m_pages is
            // not dereferenced.
            for (std::int64_t page = std::max(first, 0); page < end; ++page) {
                const std::vector<PageItem> items = m_pages->items(static_cast<std::size_t>(page));
                // The count goes ahead of the items because pages differ in length; a reader needs
                // it to find where the next page starts.
                out.push_back(static_cast<std::int32_t>(items.size()));
                for (const PageItem& item : items) {
                    out.insert(out.end(), {static_cast<std::int32_t>(item.picture), item.rect.left,
                                           item.rect.top, item.rect.width(), item.rect.height()});
                }
            }
            return {int32Array(out), ""};
        } catch (...) {
            return {int32Array({}), messageOf(std::current_exception())};
        }
    }

    PdfAnswer pdf(const std::string& paperKey) const {
        try {
            // The key is looked up before the pages are tested, so an unknown paper is reported
            // even when there is nothing to print. It is not compared here with the paper the
            // pages were recorded for: the caller passes the one it gave to the press.
            const Paper& paper = paperOf(paperKey);
            // Guards the use of m_pages below, which is null before the first press and after a
            // failed one.
            if (!m_pages || m_pages->pageCount() == 0) {
                throw Error(Cause::NothingToPrint);
            }
            const std::string document = pdfOfPages(m_pages->recorder(), paper, pictures());
            return {uint8Array(std::as_bytes(std::span(document))), ""};
        } catch (...) {
            return {uint8Array({}), messageOf(std::current_exception())};
        }
    }

    // The practice view's sheets of a press, made as a printed press's.
    PracticePressAnswer practicePress(std::int32_t buttonIndex, const std::string& countText,
                                      const std::string& paperKey) {
        // The press goes through the same workbook as printed ones, and so through the same seeds,
        // but m_pages is left alone: pages already recorded can still be read.
        try {
            return practicePressOf(m_workbook, buttonIndex, countText, paperOf(paperKey));
        } catch (...) {
            return {false, messageOf(std::current_exception()), normalizeCountText(countText),
                    val::array()};
        }
    }

    // Works from its arguments and the shared glyphs alone, without the workbook's state. A
    // failure is answered by false and null, with no message for the page to show.
    PracticeSheetAnswer practiceSheet(const SlotList& slots, std::int32_t rows,
                                      std::int32_t columns, const std::string& paperKey) const {
        try {
            return practiceSheetView(slots, rows, columns, pictures().glyphs(), paperOf(paperKey));
        } catch (...) {
            return {false, val::null()};
        }
    }

    // Changes nothing in the workbook, so marking can be repeated. Null in place of the marks
    // means that an exception stopped it.
    MarksOrNull markPractice(const SlotList& slots, std::int32_t rows, std::int32_t columns,
                             const WrittenList& written, double elapsedMs) const {
        try {
            return markPracticeOf(slots, rows, columns, written, elapsedMs, pictures().glyphs());
        } catch (...) {
            return val::null();
        }
    }

    // The missed problems of a marked sheet, with their key, as the pages
    // of a press: pageItems and pdf read them.
    PressAnswer printMissed(const SlotList& slots, std::int32_t rows, std::int32_t columns,
                            const std::string& paperKey) {
        // Takes the place of the last press's pages, even if this one then fails. The problems
        // come from the slots passed in; the workbook itself is not used.
        m_pages.reset();
        try {
            m_pages = std::make_unique<RecordedPages>(paperOf(paperKey));
            printMissedOf(slots, rows, columns, pictures().glyphs(), m_pages->printer());
        } catch (...) {
            m_pages.reset();
            return {false, messageOf(std::current_exception()), 0, ""};
        }
        return {true, "", pageCount(), ""};
    }

    // The text comes from the workbook alone. The recorded pages are held outside it, so a
    // restored workbook has no pages from here to print.
    std::string saveState() const { return m_workbook.saveState(); }

    // False, and the workbook as it was, for a text that is not a whole state.
    bool restoreState(const std::string& text) {
        // An exception on the way is answered like a refused text, so the caller has one result to
        // test.
        try {
            return m_workbook.restoreState(text);
        } catch (...) {
            return false;
        }
    }

private:
    // Must stay declared before m_workbook: members are constructed in this order and destroyed in
    // reverse, and the workbook is given a reference to these seeds.
    std::unique_ptr<SeedSource> m_seeds;
    Workbook m_workbook;
    // Null until a press succeeds and again after one fails. Each press makes a new object, so
    // pages of two presses do not mix.
    std::unique_ptr<RecordedPages> m_pages;
};

}  // namespace
}  // namespace horomi

// The quoted names are what JavaScript sees and may differ from the C++ ones. Renaming one here
// breaks the page and must be matched in horomi-core.d.mts, while renaming a C++ member alone
// changes nothing outside.
EMSCRIPTEN_BINDINGS(horomi_core) {
    using namespace emscripten;
    using namespace horomi;
    value_object<FontView>("Font")
        .field("face", &FontView::face)
        .field("pixelSize", &FontView::pixelSize)
        .field("bold", &FontView::bold)
        .field("colour", &FontView::colour);
    value_object<ControlView>("Control")
        .field("name", &ControlView::name)
        .field("left", &ControlView::left)
        .field("top", &ControlView::top)
        .field("width", &ControlView::width)
        .field("height", &ControlView::height)
        .field("caption", &ControlView::caption)
        .field("font", &ControlView::font);
    value_object<ButtonView>("Button")
        .field("index", &ButtonView::index)
        .field("name", &ButtonView::name)
        .field("left", &ButtonView::left)
        .field("top", &ButtonView::top)
        .field("width", &ButtonView::width)
        .field("height", &ButtonView::height)
        .field("caption", &ButtonView::caption)
        .field("face", &ButtonView::face)
        .field("font", &ButtonView::font)
        .field("spoken", &ButtonView::spoken)
        .field("kind", &ButtonView::kind);
    value_object<CountBoxView>("CountBox")
        .field("name", &CountBoxView::name)
        .field("left", &CountBoxView::left)
        .field("top", &CountBoxView::top)
        .field("width", &CountBoxView::width)
        .field("height", &CountBoxView::height)
        .field("text", &CountBoxView::text)
        .field("label", &CountBoxView::label)
        .field("font", &CountBoxView::font);
    value_object<DecorationView>("Decoration")
        .field("name", &DecorationView::name)
        .field("left", &DecorationView::left)
        .field("top", &DecorationView::top)
        .field("width", &DecorationView::width)
        .field("height", &DecorationView::height);
    // Embind matches records by their C++ type, so the area of a Paper is converted through this
    // entry although its name is different.
    value_object<AreaView>("Place")
        .field("left", &AreaView::left)
        .field("top", &AreaView::top)
        .field("width", &AreaView::width)
        .field("height", &AreaView::height);
    value_object<PaperView>("Paper")
        .field("key", &PaperView::key)
        .field("caption", &PaperView::caption)
        .field("widthMm", &PaperView::widthMm)
        .field("heightMm", &PaperView::heightMm)
        .field("resolution", &PaperView::resolution)
        .field("area", &PaperView::area);
    value_object<ClientView>("Client")
        .field("width", &ClientView::width)
        .field("height", &ClientView::height)
        .field("colour", &ClientView::colour);
    value_object<PageMessages>("PageMessages")
        .field("outOfMemory", &PageMessages::outOfMemory)
        .field("picturesNotLoaded", &PageMessages::picturesNotLoaded)
        .field("workStopped", &PageMessages::workStopped)
        .field("unexpected", &PageMessages::unexpected);
    value_object<Controls>("Controls")
        .field("client", &Controls::client)
        .field("title", &Controls::title)
        .field("buttons", &Controls::buttons)
        .field("labels", &Controls::labels)
        .field("countBox", &Controls::countBox)
        .field("checkBoxes", &Controls::checkBoxes)
        .field("practiceBox", &Controls::practiceBox)
        .field("classButton", &Controls::classButton)
        .field("decoration", &Controls::decoration)
        .field("papers", &Controls::papers)
        .field("defaultPaper", &Controls::defaultPaper)
        .field("messages", &Controls::messages)
        .field("pictures", &Controls::pictures);
    value_object<CountTextRules>("CountTextRules")
        .field("ascii", &CountTextRules::ascii)
        .field("accepted", &CountTextRules::accepted);
    value_object<PressAnswer>("PressAnswer")
        .field("ok", &PressAnswer::ok)
        .field("message", &PressAnswer::message)
        .field("pages", &PressAnswer::pages)
        .field("countText", &PressAnswer::countText);
    value_object<PagesAnswer>("PagesAnswer")
        .field("items", &PagesAnswer::items)
        .field("message", &PagesAnswer::message);
    value_object<PdfAnswer>("PdfAnswer")
        .field("bytes", &PdfAnswer::bytes)
        .field("message", &PdfAnswer::message);

    function("controls", &controls);
    function("countTextRules", &countTextRules);
    function("pictureBytes", &pictureBytes);
    // The bound name is that of the api function; the C++ wrapper has a shorter one so as not to
    // clash with it.
    function("normalizeCountText", &normalize);
    function("readSheetCount", &readCount);
    function("stepCountText", &stepCount);
    function("plannedPages", &plannedPages);
    function("printWords", &printWordTable);
    // Unlike the records above, which are copied into plain objects, a Workbook in JavaScript is a
    // handle to a C++ object. Its memory, recorded pages included, is released when the page calls
    // delete() on it.
    class_<WorkbookBinding>("Workbook")
        .constructor<const std::string&>()
        .function("press", &WorkbookBinding::press)
        .function("pageCount", &WorkbookBinding::pageCount)
        .function("pageItems", &WorkbookBinding::pageItems)
        .function("pdf", &WorkbookBinding::pdf)
        .function("practicePress", &WorkbookBinding::practicePress)
        .function("practiceSheet", &WorkbookBinding::practiceSheet)
        .function("markPractice", &WorkbookBinding::markPractice)
        .function("printMissed", &WorkbookBinding::printMissed)
        .function("saveState", &WorkbookBinding::saveState)
        .function("restoreState", &WorkbookBinding::restoreState);
}
