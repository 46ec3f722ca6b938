#include "web/core/practice_binding.h"

#include <cstddef>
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

constexpr std::size_t kSlotValues = 6;

struct AreaBox {
    std::int32_t left, top, right, bottom;
};

struct SheetView {
    std::int32_t rows;
    std::int32_t columns;
    val slots = val::undefined();  // Int32Array, six numbers a slot
    val items = val::undefined();  // Int32Array: n, then n x (picture, left, top, width, height)
    val areas = val::undefined();  // AreaBox[]
};

struct MarksView {
    val marks = val::undefined();  // ('right' | 'wrong')[]
    std::int32_t right;
    std::int32_t total;
    bool allRight;
    std::string scoreText;
    std::string timeText;
    val missed = val::undefined();  // Int32Array, six numbers a slot
};

struct InkReading {
    std::string kind;  // "empty", "number" or "unreadable"
    std::int32_t number;
};

std::vector<std::int32_t> slotValues(std::span<const ProblemRecord> slots) {
    std::vector<std::int32_t> out;
    for (const ProblemRecord& r : slots) {
        out.insert(out.end(), {r.num1, r.op1, r.num2, r.op2, r.num3, r.eq});
    }
    return out;
}

// The reader, made once, and run once as it is made: a WebAssembly engine
// compiles a function well only after it has run for a while, and a first
// reading that ran before then took WebKit some 15 ms longer than the next.
const handwriting::Recognizer& recognizer() {
    static const handwriting::Recognizer reader = [] {
        handwriting::Recognizer made;
        // A bar beside a ring, which the reader parts into two digits.
        (void)made.read(handwriting::Ink{
            100, 100, {20, 10, 20, 90, 50, 10, 80, 10, 80, 90, 50, 90, 50, 10}, {2, 5}});
        return made;
    }();
    return reader;
}

val viewOf(const PracticeSheet& sheet) {
    std::vector<std::int32_t> items{static_cast<std::int32_t>(sheet.items.size())};
    for (const PageItem& item : sheet.items) {
        items.insert(items.end(), {static_cast<std::int32_t>(item.picture), item.rect.left,
                                   item.rect.top, item.rect.width(), item.rect.height()});
    }
    // The sheet's answers are read next: the reader gets ready now, while
    // the view opens, not on the pupil's first answer.
    (void)recognizer();
    std::vector<AreaBox> areas;
    for (const PracticeProblem& p : sheet.problems) {
        areas.push_back(
            {p.answerArea.left, p.answerArea.top, p.answerArea.right, p.answerArea.bottom});
    }
    return val(SheetView{sheet.rows, sheet.columns, int32Array(slotValues(slotsOf(sheet))),
                         int32Array(items), arrayOf(areas)});
}

// An area's ink: its size in page units, every point (x, y in turn, a
// Float32Array) and the points of each stroke (a Uint32Array).
InkReading readInk(double areaWidth, double areaHeight, const val& xy, const val& strokeSizes) {
    handwriting::Ink ink;
    ink.areaWidth = static_cast<float>(areaWidth);
    ink.areaHeight = static_cast<float>(areaHeight);
    ink.xy = emscripten::convertJSArrayToNumberVector<float>(xy);
    ink.strokeSizes = emscripten::convertJSArrayToNumberVector<std::uint32_t>(strokeSizes);
    const handwriting::Answer answer = recognizer().read(ink, kLargestAreaNumber);
    switch (answer.reading) {
        case handwriting::Reading::Number:
            return {"number", answer.number};
        case handwriting::Reading::Unreadable:
            return {"unreadable", -1};
        case handwriting::Reading::Empty:
            break;
    }
    return {"empty", -1};
}

// The practice view's words by the names the page knows them by.
val practiceWordTable() {
    val words = val::object();
    for (const PracticeWordRow& row : practiceWords()) {
        words.set(std::string(row.key), std::string(row.text));
    }
    return words;
}

}  // namespace

// Slots of six numbers each; none past a whole slot.
std::vector<ProblemRecord> slotsFromValues(const val& values) {
    const std::vector<std::int32_t> v =
        emscripten::convertJSArrayToNumberVector<std::int32_t>(values);
    std::vector<ProblemRecord> slots;
    for (std::size_t at = 0; at + kSlotValues <= v.size(); at += kSlotValues) {
        slots.push_back({v[at], v[at + 1], v[at + 2], v[at + 3], v[at + 4], v[at + 5], 0});
    }
    return slots;
}

WrittenAnswer writtenOf(std::int32_t kind, std::int32_t number) {
    switch (kind) {
        case 1:
            return {WrittenAnswer::Kind::Number, number};
        case 2:
            return {WrittenAnswer::Kind::Unreadable, 0};
        default:
            return {};
    }
}

std::vector<WrittenAnswer> answersFromValues(const val& written) {
    const std::vector<std::int32_t> pairs =
        emscripten::convertJSArrayToNumberVector<std::int32_t>(written);
    std::vector<WrittenAnswer> answers;
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
        answers.push_back(writtenOf(pairs[at], pairs[at + 1]));
    }
    return answers;
}

PracticePressAnswer practicePressOf(Workbook& workbook, std::int32_t button,
                                    const std::string& countText, const Paper& paper) {
    const PracticePress press =
        pressForPractice(workbook, static_cast<std::size_t>(button), countText, paper);
    PracticePressAnswer answer{true, "", press.countText, val::array()};
    for (const PracticeSheet& sheet : press.sheets) {
        answer.sheets.call<void>("push", viewOf(sheet));
    }
    return answer;
}

PracticeSheetAnswer practiceSheetView(const val& slots, std::int32_t rows, std::int32_t columns,
                                      const GlyphSet& glyphs, const Paper& paper) {
    const std::optional<PracticeSheet> sheet =
        practiceSheetOf(slotsFromValues(slots), rows, columns, glyphs, paper);
    if (!sheet) {
        return {false, val::null()};
    }
    return {true, viewOf(*sheet)};
}

val markPracticeOf(const val& slots, std::int32_t rows, std::int32_t columns, const val& written,
                   double elapsedMs, const GlyphSet& glyphs) {
    const std::optional<PracticeSheet> sheet =
        practiceSheetOf(slotsFromValues(slots), rows, columns, glyphs, kDefaultPaper);
    if (!sheet) {
        return val::null();
    }
    const std::vector<WrittenAnswer> answers = answersFromValues(written);
    const SheetMarks marks = markSheet(*sheet, answers);
    std::vector<std::string> names;
    for (const AnswerMark mark : marks.marks) {
        names.emplace_back(mark == AnswerMark::Right ? "right" : "wrong");
    }
    return val(MarksView{arrayOf(names), marks.right, marks.total, marks.allRight(),
                         scoreText(marks.right, marks.total),
                         timeTakenText(static_cast<std::int64_t>(elapsedMs)),
                         int32Array(slotValues(missedProblems(*sheet, marks)))});
}

void printMissedOf(const val& slots, std::int32_t rows, std::int32_t columns,
                   const GlyphSet& glyphs, Printer& printer) {
    const std::vector<ProblemRecord> missed = slotsFromValues(slots);
    if (!practiceSheetOf(missed, rows, columns, glyphs, kDefaultPaper)) {
        throw Error(Cause::NothingToPrint);
    }
    printWithAnswers(missed, rows, columns, glyphs, printer);
}

}  // namespace horomi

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
    function("readInk", &readInk);
    function("practiceWords", &practiceWordTable);
}
