// The class's results in the module: a pupil's result as its code, QR code
// and link, and the reading of a code on the teacher's side
// (horomi-core.d.mts).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "api/class_results.h"
#include "api/qr_code.h"
#include "api/result_code.h"
#include "messages/class_words.h"
#include "web/core/class_words_binding.h"
#include "web/core/practice_binding.h"
#include "web/core/values.h"

namespace horomi {
namespace {

using emscripten::val;

struct ResultCodeView {
    std::string code;      // the letters, as the QR code holds them
    std::string grouped;   // as shown under the QR code
    std::string link;      // the `#` part of a link
    std::int32_t qrSize;   // modules a side
    ByteValues qrModules;  // qrSize x qrSize, 1 dark, row by row
};

// The code of a marked sheet, or null when it is no result a code holds.
Shaped<"ResultCode | null"> resultCodeOf(const SlotList& slots, std::int32_t rows,
                                         std::int32_t columns, const WrittenList& written,
                                         std::int32_t button, std::int32_t seat, double elapsedMs,
                                         std::int32_t year, std::int32_t month, std::int32_t day) {
    const std::optional<std::int32_t> dayNumber = dayOfDate(year, month, day);
    const std::optional<std::vector<ProblemRecord>> kept = slotsFromValues(slots);
    const std::optional<PupilResult> result =
        dayNumber && kept ? resultOfSlots(*kept, rows, columns, answersFromValues(written), button,
                                          seat, static_cast<std::int64_t>(elapsedMs), *dayNumber)
                          : std::nullopt;
    if (!result) {
        return val::null();
    }
    const std::string code = resultCode(*result);
    const QrModules qr = qrCodeOf(code);
    std::vector<std::byte> modules;
    for (const auto dark : qr.dark) {
        modules.push_back(static_cast<std::byte>(dark ? 1 : 0));
    }
    return val(ResultCodeView{code, groupedResultCode(code), resultLink(*result), qr.size,
                              uint8Array(modules)});
}

struct ReadCodeView {
    bool ok;
    std::string message;  // what the teacher reads: read, or why not
    std::string code;
    std::int32_t seat;
    std::string column;  // the caption of its column
    std::int32_t right;
    std::int32_t total;
    std::int32_t seconds;
};

// Reads a typed, scanned or linked code (a link's `#` part too).
ReadCodeView readResultCode(const std::string& text) {
    const std::optional<std::string_view> linked = codeOfResultLink(text);
    const ParsedResult parsed = parseResultCode(linked ? *linked : std::string_view(text));
    if (!parsed.result) {
        return {
            false,
            std::string(classWord(parsed.refusal == CodeRefusal::Damaged ? ClassWord::CodeDamaged
                                                                         : ClassWord::CodeNotOurs)),
            "",
            0,
            "",
            0,
            0,
            0};
    }
    const PupilResult& r = *parsed.result;
    const SheetMarks marks = r.marks();
    return {true,
            fillClassWord(ClassWord::CodeRead, r.seat),
            resultCode(r),
            r.seat,
            columnCaption({r.day, r.button}),
            marks.right,
            marks.total,
            r.seconds};
}

}  // namespace

EMSCRIPTEN_BINDINGS(horomi_class_results) {
    using emscripten::function;
    using emscripten::value_object;
    value_object<ResultCodeView>("ResultCode")
        .field("code", &ResultCodeView::code)
        .field("grouped", &ResultCodeView::grouped)
        .field("link", &ResultCodeView::link)
        .field("qrSize", &ResultCodeView::qrSize)
        .field("qrModules", &ResultCodeView::qrModules);
    value_object<ReadCodeView>("ReadCode")
        .field("ok", &ReadCodeView::ok)
        .field("message", &ReadCodeView::message)
        .field("code", &ReadCodeView::code)
        .field("seat", &ReadCodeView::seat)
        .field("column", &ReadCodeView::column)
        .field("right", &ReadCodeView::right)
        .field("total", &ReadCodeView::total)
        .field("seconds", &ReadCodeView::seconds);
    function("resultCodeOf", &resultCodeOf);
    function("readResultCode", &readResultCode);
    function("classWords", &classWordsOf);
    function("pupilWords", &pupilWordsOf);
}

}  // namespace horomi
