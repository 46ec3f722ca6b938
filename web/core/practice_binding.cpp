/*
 * Turns the values the page holds into the core's records and back, for practice sheets, their
 * marks and ink. The page sends a sheet as slots, so showing, marking and printing each parse them
 * with slotsFromValues and rebuild the sheet with practiceSheetOf; if either gives none, the call
 * answers null or a false ok, or throws. The one thing kept between calls is the reader, which is
 * made on first use, by viewOf or readInk. The bindings at the end must name each struct that is
 * handed to JavaScript.
 */
#include "web/core/practice_binding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <emscripten/bind.h>

#include "api/practice_sheet.h"
#include "handwriting/ink.h"
#include "handwriting/recognizer.h"
#include "messages/practice_words.h"
#include "printing/error.h"
#include "web/core/values.h"

namespace horomi {
namespace {

using emscripten::val;

// Holds four edges, unlike an entry of SheetView's items, which ends in a width and a height.
struct AreaBox {
    std::int32_t left, top, right, bottom;
};

// viewOf fills this and val() turns it into a JavaScript object by the value_object binding below,
// so a new field needs a line there as well.
struct SheetView {
    std::int32_t rows;
    std::int32_t columns;
    SlotList slots;
    Int32Values items;  // n, then n x (picture, left, top, width, height)
    Shaped<"PracticeArea[]"> areas;
};

struct MarksView {
    Shaped<"('right' | 'wrong')[]"> marks;
    std::int32_t right;
    std::int32_t total;
    bool allRight;
    std::string scoreText;
    std::string timeText;
    // In the same form as the slots the page sends, so the page can hand them back for
    // printMissedOf.
    SlotList missed;
};

struct InkReading {
    std::string kind;  // "number" or "unreadable"
    std::int32_t number;
};

// The limits of what the page keeps of an area and of what it lets be
// typed, as the core reads and marks answers.
struct AnswerRules {
    std::int32_t maxStrokes;
    std::int32_t maxPoints;
    std::int32_t largestAnswer;
};

// The inverse of slotsFromValues: the order of the six numbers here must match the positions read
// there. Anything else in a record stays behind.
SlotList slotValues(std::span<const ProblemRecord> slots) {
    val out = val::array();
    for (const ProblemRecord& r : slots) {
        val slot = val::array();
        for (const std::int32_t v : {r.num1, r.op1, r.num2, r.op2, r.num3, r.eq}) {
            slot.call<void>("push", v);
        }
        out.call<void>("push", slot);
    }
    return out;
}

// The reader, made once, and run once as it is made: a WebAssembly engine
// compiles a function well only after it has run for a while, and a first
// reading that ran before then took WebKit some 15 ms longer than the next.
const handwriting::Recognizer& recognizer() {
    // A local static is made on the first call only, so later calls get the same reader without
    // repeating the trial reading.
    static const handwriting::Recognizer reader = [] {
        // The trial ink has 14 coordinates, so 7 points: the first 2 are the bar from (20, 10) to
        // (20, 90), the other 5 a closed box that starts and ends at (50, 10). The stroke sizes 2
        // and 5 must add up to those 7. The answer is thrown away, as only the run matters.
        handwriting::Recognizer made;
        // A bar beside a ring, which the reader parts into two digits.
        (void)made.read(handwriting::Ink{
            100, 100, {20, 10, 20, 90, 50, 10, 80, 10, 80, 90, 50, 90, 50, 10}, {2, 5}});
        return made;
    }();
    return reader;
}

val viewOf(const PracticeSheet& sheet) {
    // The count goes first, then five numbers an item: two items make 1 + 2 x 5 = 11 numbers.
    std::vector<std::int32_t> items{static_cast<std::int32_t>(sheet.items.size())};
    for (const PageItem& item : sheet.items) {
        items.insert(items.end(), {static_cast<std::int32_t>(item.picture), item.rect.left,
                                   item.rect.top, item.rect.width(), item.rect.height()});
    }
    // The sheet's answers are read next: the reader gets ready now, while
    // the view opens, not on the pupil's first answer.
    (void)recognizer();
    // One box a problem, in the order of sheet.problems.
    std::vector<AreaBox> areas;
    for (const PracticeProblem& p : sheet.problems) {
        areas.push_back(
            {p.answerArea.left, p.answerArea.top, p.answerArea.right, p.answerArea.bottom});
    }
    return val(SheetView{sheet.rows, sheet.columns, slotValues(slotsOf(sheet)), int32Array(items),
                         arrayOf(areas)});
}

// An area's ink: its size in page units, every point (x, y in turn) and
// the points of each stroke. The page asks only about an area with ink, so
// ink in which the reader finds nothing to read is not a number either.
InkReading readInk(double areaWidth, double areaHeight, const Shaped<"Float32Array">& xy,
                   const Shaped<"Uint32Array">& strokeSizes) {
    handwriting::Ink ink;
    ink.areaWidth = static_cast<float>(areaWidth);
    ink.areaHeight = static_cast<float>(areaHeight);
    // Both arrays are copied into vectors of the core. The page must keep them in step: strokes of
    // 2 and 5 points go with 14 numbers in xy.
    ink.xy = emscripten::convertJSArrayToNumberVector<float>(xy);
    ink.strokeSizes = emscripten::convertJSArrayToNumberVector<std::uint32_t>(strokeSizes);
    // Normally the reader viewOf has already made; if no sheet was shown before, this call makes
    // it first and takes longer.
    const handwriting::Answer answer = recognizer().read(ink, kLargestAreaNumber);
    switch (answer.reading) {
        case handwriting::Reading::Number:
            return {"number", answer.number};
        case handwriting::Reading::Unreadable:
        case handwriting::Reading::Empty:
            break;
    }
    return {"unreadable", -1};
}

// Taken from the core's constants, so the page need not repeat them. The largest answer is the
// same bound answersFromValues applies.
AnswerRules answerRules() {
    return {static_cast<std::int32_t>(handwriting::kMaxStrokes),
            static_cast<std::int32_t>(handwriting::kMaxPoints), kLargestWrittenAnswer};
}

// The practice view's words by the names the page knows them by.
WordTable practiceWordTable() { return wordTableOf(practiceWords()); }

// A whole number as JavaScript holds it, or none.
std::optional<std::int32_t> wholeNumber(const val& v) {
    if (!v.isNumber()) {
        return std::nullopt;
    }
    const double d = v.as<double>();
    // The range is tested before the cast, since casting a double that does not fit is undefined.
    // NaN fails both comparisons, so the negated test refuses it too. For example, 7.0 passes, 7.5
    // is cast to 7 and differs, and 2147483648 is out of range.
    if (!(d >= INT32_MIN && d <= INT32_MAX) ||
        d != static_cast<double>(static_cast<std::int32_t>(d))) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(d);
}

}  // namespace

// All or nothing: one bad slot refuses the whole list. An empty array is not refused here but
// gives an empty vector, which differs from none.
std::optional<std::vector<ProblemRecord>> slotsFromValues(const SlotList& values) {
    if (!values.isArray()) {
        return std::nullopt;
    }
    const auto count = values["length"].as<std::size_t>();
    std::vector<ProblemRecord> slots;
    for (std::size_t i = 0; i < count; ++i) {
        const val slot = values[i];
        // The length is asked only of an array, and a slot that is longer than six numbers is
        // refused like a shorter one.
        if (!slot.isArray() || slot["length"].as<std::size_t>() != kSlotNumbers) {
            return std::nullopt;
        }
        std::array<std::int32_t, kSlotNumbers> v{};
        for (std::size_t k = 0; k < kSlotNumbers; ++k) {
            const std::optional<std::int32_t> n = wholeNumber(slot[k]);
            if (!n) {
                return std::nullopt;
            }
            v[k] = *n;
        }
        slots.push_back({v[0], v[1], v[2], v[3], v[4], v[5], 0});
    }
    return slots;
}

// Unlike slotsFromValues this refuses no entry: each one gives exactly one answer, so answer i
// still stands for entry i. A value that is no array gives no answers.
std::vector<WrittenAnswer> answersFromValues(const WrittenList& written) {
    std::vector<WrittenAnswer> answers;
    if (!written.isArray()) {
        return answers;
    }
    const auto count = written["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        const val w = written[i];
        // Reading a property of null or undefined throws in JavaScript, so these get an undefined
        // kind, which ends as an empty name and takes the last branch.
        const val kind = w.isNull() || w.isUndefined() ? val::undefined() : w["kind"];
        const std::string name = kind.isString() ? kind.as<std::string>() : "";
        if (name == "number") {
            // A number no pupil writes is no answer the reader or the keys gave.
            const std::optional<std::int32_t> n = wholeNumber(w["number"]);
            // 0 and the largest answer itself both pass; -1, 3.5 or a missing number become
            // unreadable but keep their place in the list.
            answers.push_back(n && *n >= 0 && *n <= kLargestWrittenAnswer
                                  ? WrittenAnswer{WrittenAnswer::Kind::Number, *n}
                                  : WrittenAnswer{WrittenAnswer::Kind::Unreadable, 0});
        } else if (name == "unreadable") {
            answers.push_back({WrittenAnswer::Kind::Unreadable, 0});
        } else {
            answers.push_back({});
        }
    }
    return answers;
}

PracticePressAnswer practicePressOf(Workbook& workbook, std::int32_t button,
                                    const std::string& countText, const Paper& paper) {
    const PracticePress press =
        pressForPractice(workbook, static_cast<std::size_t>(button), countText, paper);
    // Always ok with no message: a failed press leaves as an exception before this line. The count
    // text is the one the press gives back, not the argument.
    PracticePressAnswer answer{true, "", press.countText, val::array()};
    for (const PracticeSheet& sheet : press.sheets) {
        answer.sheets.call<void>("push", viewOf(sheet));
    }
    return answer;
}

PracticeSheetAnswer practiceSheetView(const SlotList& slots, std::int32_t rows,
                                      std::int32_t columns, const GlyphSet& glyphs,
                                      const Paper& paper) {
    const std::optional<std::vector<ProblemRecord>> kept = slotsFromValues(slots);
    // The sheet is built only from slots that parsed, so both kinds of refusal end in the one test
    // below.
    const std::optional<PracticeSheet> sheet =
        kept ? practiceSheetOf(*kept, rows, columns, glyphs, paper) : std::nullopt;
    if (!sheet) {
        return {false, val::null()};
    }
    return {true, viewOf(*sheet)};
}

MarksOrNull markPracticeOf(const SlotList& slots, std::int32_t rows, std::int32_t columns,
                           const WrittenList& written, double elapsedMs, const GlyphSet& glyphs) {
    const std::optional<std::vector<ProblemRecord>> kept = slotsFromValues(slots);
    // No paper is passed in, so the default one serves; the marks returned carry no items or areas
    // of the layout.
    const std::optional<PracticeSheet> sheet =
        kept ? practiceSheetOf(*kept, rows, columns, glyphs, kDefaultPaper) : std::nullopt;
    if (!sheet) {
        return val::null();
    }
    const std::vector<WrittenAnswer> answers = answersFromValues(written);
    const SheetMarks marks = markSheet(*sheet, answers);
    std::vector<std::string> names;
    for (const AnswerMark mark : marks.marks) {
        names.emplace_back(mark == AnswerMark::Right ? "right" : "wrong");
    }
    // The page's time is a double, and the cast drops the part of a millisecond: 61234.9 becomes
    // 61234.
    return val(MarksView{arrayOf(names), marks.right, marks.total, marks.allRight(),
                         scoreText(marks.right, marks.total),
                         timeTakenText(static_cast<std::int64_t>(elapsedMs)),
                         slotValues(missedProblems(*sheet, marks))});
}

void printMissedOf(const SlotList& slots, std::int32_t rows, std::int32_t columns,
                   const GlyphSet& glyphs, Printer& printer) {
    const std::optional<std::vector<ProblemRecord>> missed = slotsFromValues(slots);
    // The sheet is built here only as a test and then dropped; printing starts again from the
    // slots. Testing first means that refused slots throw before the printer is used.
    if (!missed || !practiceSheetOf(*missed, rows, columns, glyphs, kDefaultPaper)) {
        throw Error(Cause::NothingToPrint);
    }
    printWithAnswers(*missed, rows, columns, glyphs, printer);
}

}  // namespace horomi

// The strings are the names JavaScript sees, and they differ from the C++ ones in places: AreaBox
// is PracticeArea and MarksView is PracticeMarks. Renaming a string changes what the page must
// read.
EMSCRIPTEN_BINDINGS(horomi_practice) {
    using namespace emscripten;
    using namespace horomi;
    value_object<AreaBox>("PracticeArea")
        .field("left", &AreaBox::left)
        .field("top", &AreaBox::top)
        .field("right", &AreaBox::right)
        .field("bottom", &AreaBox::bottom);
    value_object<SheetView>("PracticeSheet")
        .field("rows", &SheetView::rows)
        .field("columns", &SheetView::columns)
        .field("slots", &SheetView::slots)
        .field("items", &SheetView::items)
        .field("areas", &SheetView::areas);
    // Bound here although the functions that return it are not: embind needs the type registered
    // wherever a bound call hands it over.
    value_object<PracticePressAnswer>("PracticePressAnswer")
        .field("ok", &PracticePressAnswer::ok)
        .field("message", &PracticePressAnswer::message)
        .field("countText", &PracticePressAnswer::countText)
        .field("sheets", &PracticePressAnswer::sheets);
    value_object<PracticeSheetAnswer>("PracticeSheetAnswer")
        .field("ok", &PracticeSheetAnswer::ok)
        .field("sheet", &PracticeSheetAnswer::sheet);
    value_object<MarksView>("PracticeMarks")
        .field("marks", &MarksView::marks)
        .field("right", &MarksView::right)
        .field("total", &MarksView::total)
        .field("allRight", &MarksView::allRight)
        .field("scoreText", &MarksView::scoreText)
        .field("timeText", &MarksView::timeText)
        .field("missed", &MarksView::missed);
    value_object<InkReading>("InkReading")
        .field("kind", &InkReading::kind)
        .field("number", &InkReading::number);
    value_object<AnswerRules>("AnswerRules")
        .field("maxStrokes", &AnswerRules::maxStrokes)
        .field("maxPoints", &AnswerRules::maxPoints)
        .field("largestAnswer", &AnswerRules::largestAnswer);
    function("readInk", &readInk);
    function("answerRules", &answerRules);
    function("practiceWords", &practiceWordTable);
}
