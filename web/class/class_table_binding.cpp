// The teacher's table of the class's results in the teacher's module
// (horomi-class.d.mts), beside its QR code reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "api/class_results.h"
#include "api/result_code.h"
#include "messages/class_words.h"
#include "messages/report_text.h"
#include "messages/wording.h"
#include "printing/error.h"
#include "web/core/class_words_binding.h"
#include "web/core/values.h"

namespace horomi {
namespace {

using emscripten::val;

// The teacher's table in the module: every code, link, class file and
// names file goes through the core's parsers here; the page shows only what
// comes back, as text.
class ClassTable {
public:
    struct Read {
        std::string outcome;  // "added", "replaced", "again", "damaged" or "foreign"
        std::string message;  // what the teacher reads
        std::int32_t seat = 0;
        std::string code;
    };

    // Reads a typed, scanned or linked code into the table; a damaged or
    // foreign one leaves it as it was.
    Read read(const std::string& text) {
        const std::optional<std::string_view> linked = codeOfResultLink(text);
        const ParsedResult parsed = parseResultCode(linked ? *linked : std::string_view(text));
        if (!parsed.result) {
            const bool damaged = parsed.refusal == CodeRefusal::Damaged;
            return {
                damaged ? "damaged" : "foreign",
                std::string(classWord(damaged ? ClassWord::CodeDamaged : ClassWord::CodeNotOurs)),
                0, ""};
        }
        const PupilResult& result = *parsed.result;
        switch (m_results.add(result)) {
            case Reading::Added:
                return {"added", fillClassWord(ClassWord::CodeRead, result.seat), result.seat,
                        resultCode(result)};
            case Reading::Replaced:
                return {"replaced", fillClassWord(ClassWord::CodeReplaced, result.seat),
                        result.seat, resultCode(result)};
            case Reading::Duplicate:
                break;
        }
        return {"again", fillClassWord(ClassWord::CodeAgain, result.seat), result.seat,
                resultCode(result)};
    }

    bool setName(std::int32_t seat, const std::string& name) {
        return m_results.setName(seat, name);
    }

    // Reads a names file: the message says how it went; nothing changes
    // unless every line read.
    std::string importNames(const std::string& text) {
        const NamesFile file = readNamesFile(text);
        if (file.badLine != 0) {
            return fillClassWord(ClassWord::NamesBroken, static_cast<std::int64_t>(file.badLine));
        }
        std::int64_t count = 0;
        for (const auto& [seat, name] : file.names) {
            count += m_results.setName(seat, name) ? 1 : 0;
        }
        return fillClassWord(ClassWord::NamesRead, 0, count);
    }

    // The table as the page draws it: the column captions; one row per seat
    // with a name or a result, each cell null or {right, total, seconds};
    // the problems, the most missed first.
    Shaped<"ClassView"> view() const {
        const std::vector<ClassColumn> columns = m_results.columns();
        val captions = val::array();
        for (const ClassColumn& column : columns) {
            captions.call<void>("push", columnCaption(column));
        }
        val rows = val::array();
        for (const std::int32_t seat : m_results.seats()) {
            val cells = val::array();
            for (const ClassColumn& column : columns) {
                const PupilResult* result = m_results.cell(seat, column);
                if (!result) {
                    cells.call<void>("push", val::null());
                    continue;
                }
                const SheetMarks marks = result->marks();
                val cell = val::object();
                cell.set("right", marks.right);
                cell.set("total", marks.total);
                cell.set("seconds", result->seconds);
                cells.call<void>("push", cell);
            }
            val row = val::object();
            row.set("seat", seat);
            row.set("name", std::string(m_results.name(seat)));
            row.set("cells", cells);
            rows.call<void>("push", row);
        }
        val tallies = val::array();
        for (const ProblemTally& tally : m_results.tallies()) {
            val row = val::object();
            row.set("problem", problemText(tally.problem));
            row.set("had", tally.had);
            row.set("missed", tally.missed);
            tallies.call<void>("push", row);
        }
        val table = val::object();
        table.set("columns", captions);
        table.set("rows", rows);
        table.set("tallies", tallies);
        return table;
    }

    // The problems the class missed most (seat 0) or those one pupil
    // missed, as the press prints missed problems: {ok, message, rows,
    // columns, slots: six numbers a slot}. Not ok, with the message to
    // show, when there is nothing to print.
    Shaped<"ClassSheet"> missedSheet(std::int32_t seat) const {
        val answer = val::object();
        try {
            const ClassSheet sheet =
                seat == 0 ? m_results.mostMissedSheet() : m_results.missedSheetOf(seat);
            val slots = val::array();
            for (const ProblemRecord& r : sheet.slots) {
                val slot = val::array();
                for (const std::int32_t v : {r.num1, r.op1, r.num2, r.op2, r.num3, r.eq}) {
                    slot.call<void>("push", v);
                }
                slots.call<void>("push", slot);
            }
            answer.set("ok", true);
            answer.set("message", std::string());
            answer.set("rows", sheet.rows);
            answer.set("columns", sheet.columns);
            answer.set("slots", slots);
        } catch (const Error& error) {
            answer.set("ok", false);
            answer.set("message",
                       reportText(wording(error.cause(), error.details(), Edition::Browser)));
        }
        return answer;
    }

    std::string csv() const { return m_results.csv(); }
    std::string classFile() const { return m_results.classFile(); }

    // Takes a class file in place of the table; false, and the table as it
    // was, for one that does not read.
    bool load(const std::string& text) {
        std::optional<ClassResults> read = readClassFile(text);
        if (!read) {
            return false;
        }
        m_results = std::move(*read);
        return true;
    }

private:
    ClassResults m_results;
};

}  // namespace

EMSCRIPTEN_BINDINGS(horomi_class_table) {
    using emscripten::function;
    using emscripten::value_object;
    value_object<ClassTable::Read>("ClassRead")
        .field("outcome", &ClassTable::Read::outcome)
        .field("message", &ClassTable::Read::message)
        .field("seat", &ClassTable::Read::seat)
        .field("code", &ClassTable::Read::code);
    emscripten::class_<ClassTable>("ClassTable")
        .constructor<>()
        .function("read", &ClassTable::read)
        .function("setName", &ClassTable::setName)
        .function("importNames", &ClassTable::importNames)
        .function("view", &ClassTable::view)
        .function("missedSheet", &ClassTable::missedSheet)
        .function("csv", &ClassTable::csv)
        .function("classFile", &ClassTable::classFile)
        .function("load", &ClassTable::load);
    function("classWords", &classWordsOf);
}

}  // namespace horomi
