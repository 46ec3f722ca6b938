/*
 * Runs button presses on the worksheets and turns their state into text and back. A press
 * normalises the count text once and uses it both for the run and for the text it returns.
 * saveState() writes a header, seven numbers, then the problem list and the mix buffer as counted
 * blocks. restoreState() reads them in the same order into locals and changes the workbook only
 * once the whole text is accepted, so the two must be changed together.
 */
#include "api/workbook.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "api/count_text.h"
#include "printing/error.h"

namespace horomi {
namespace {

constexpr std::string_view kStateHeader = "horomi-state 1";

// The numbers of a state text, read in order; any malformed or missing
// number, or one out of its range, fails the whole reading.
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : m_text(text) {}

    // Both bounds are inclusive. from_chars skips no white space, hence the loop, and it reports a
    // value too large for T as an error; for an unsigned T it also refuses a minus sign.
    template <typename T>
    std::optional<T> next(T low, T high) {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n')) {
            ++m_at;
        }
        T value{};
        const char* begin = m_text.data() + m_at;
        const char* end = m_text.data() + m_text.size();
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc() || ptr == begin || value < low || value > high) {
            return std::nullopt;
        }
        // Stops right behind the last digit, so "12x" gives 12 and the next read fails on the x.
        m_at += static_cast<std::size_t>(ptr - begin);
        return value;
    }
    bool atEnd() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n')) {
            ++m_at;
        }
        return m_at == m_text.size();
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

constexpr std::int32_t kAny32Low = INT32_MIN;
constexpr std::int32_t kAny32High = INT32_MAX;

// Empty slots are left out, so each line starts with its slot index: slots 0 and 3 in use give a
// count of 2, then lines starting with 0 and 3. The count tells the reader where this block ends.
void writeRecords(std::string& out, const ProblemList::Records& records) {
    const auto used = std::count_if(records.begin(), records.end(),
                                    [](const ProblemRecord& r) { return !r.isEmpty(); });
    out += std::to_string(used) + '\n';
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ProblemRecord& r = records[i];
        if (r.isEmpty()) {
            continue;
        }
        out += std::to_string(i);
        for (const std::int32_t v : {r.num1, r.op1, r.num2, r.op2, r.num3, r.eq, r.spare}) {
            out += ' ';
            out += std::to_string(v);
        }
        out += '\n';
    }
}

// Sets only the slots named in the text, so records must come in empty. After false some slots may
// already be filled, and the caller has to discard them.
bool readRecords(NumberReader& in, ProblemList::Records& records) {
    const auto count = in.next<std::size_t>(0, records.size());
    if (!count) {
        return false;
    }
    for (std::size_t k = 0; k < *count; ++k) {
        const auto index = in.next<std::size_t>(0, records.size() - 1);
        if (!index) {
            return false;
        }
        std::array<std::int32_t, 7> v{};
        for (std::int32_t& value : v) {
            const auto read = in.next<std::int32_t>(kAny32Low, kAny32High);
            if (!read) {
                return false;
            }
            value = *read;
        }
        records[*index] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    }
    return true;
}

}  // namespace

// The source is built first because the worksheets take a reference to it; this relies on the
// order of the members in the class.
Workbook::Workbook(SeedSource& seeds, const GlyphSet& glyphs)
    : m_ownRandom(std::make_unique<RandomSource>(seeds)),
      m_random(m_ownRandom.get()),
      m_worksheets(*m_random, glyphs) {
    m_worksheets.reset();
}

Workbook::Workbook(RandomSource& random, const GlyphSet& glyphs)
    : m_random(&random), m_worksheets(random, glyphs) {
    m_worksheets.reset();
}

Workbook::~Workbook() = default;

std::string Workbook::press(const Command& command, std::string_view countText, RunOptions options,
                            Printer& printer) {
    const std::string text = normalizeCountText(countText);
    m_worksheets.run(command, readSheetCount(text), printer, options);
    return sheetCountTextAfter(command, text);
}

std::string Workbook::press(std::size_t buttonIndex, std::string_view countText, RunOptions options,
                            Printer& printer) {
    return press(buttonAt(buttonIndex).command, countText, options, printer);
}

std::string Workbook::saveState() const {
    std::string out(kStateHeader);
    out += '\n';
    const WorksheetSettings& settings = m_worksheets.settings();
    const GlyphSelection& selection = m_worksheets.glyphSelection();
    // A pointer means nothing in another run, so the picture is saved as an index, with -1 for no
    // selection.
    const std::int64_t glyph =
        selection.glyph == nullptr
            ? -1
            : static_cast<std::int64_t>(sheetPictureIndex(selection.glyph->id()).value_or(0));
    // 64 bits hold both an unsigned 32-bit random state, up to 4294967295, and the -1 of the
    // glyph.
    for (const std::int64_t v :
         {std::int64_t{m_random->state()}, std::int64_t{settings.rows},
          std::int64_t{settings.columns}, std::int64_t{settings.mixSizeIndex},
          std::int64_t{selection.code}, glyph, std::int64_t{m_worksheets.problems().nextFree()}}) {
        out += std::to_string(v);
        out += '\n';
    }
    writeRecords(out, m_worksheets.problems().records());
    writeRecords(out, m_worksheets.mixBuffer());
    return out;
}

bool Workbook::restoreState(std::string_view text) {
    // The newline check refuses a longer first line such as "horomi-state 10", and the size check
    // before it keeps the index inside the text.
    if (!text.starts_with(kStateHeader) || text.size() == kStateHeader.size() ||
        text[kStateHeader.size()] != '\n') {
        return false;
    }
    NumberReader in(text.substr(kStateHeader.size()));
    const auto state = in.next<std::uint32_t>(0, UINT32_MAX);
    const auto rows = in.next<std::int32_t>(1, kProblemCapacity);
    const auto columns = in.next<std::int32_t>(1, kProblemCapacity);
    const auto mixSize = in.next<std::int32_t>(kAny32Low, kAny32High);
    const auto code = in.next<std::int32_t>(kAny32Low, kAny32High);
    const auto glyph = in.next<std::int32_t>(-1, static_cast<std::int32_t>(kSheetPictureCount) - 1);
    const auto nextFree = in.next<std::int32_t>(1, kProblemCapacity + 1);
    // A failed read leaves its own optional empty whatever the later reads return, so one check
    // after all seven is enough.
    if (!state || !rows || !columns || !mixSize || !code || !glyph || !nextFree) {
        return false;
    }
    // Large: read into the heap, not the stack.
    const auto records = std::make_unique<ProblemList::Records>();
    const auto mix = std::make_unique<MixBuffer>();
    if (!readRecords(in, *records) || !readRecords(in, *mix) || !in.atEnd()) {
        return false;
    }
    GlyphSelection selection{*code, nullptr};
    if (*glyph >= 0) {
        selection.glyph =
            &m_worksheets.glyphs().picture(kSheetPictures[static_cast<std::size_t>(*glyph)]);
    }
    // The text has passed its checks by now. With a shared random source, setState() below changes
    // it for its other users as well.
    m_worksheets.restore(*records, *nextFree, *mix, {*rows, *columns, *mixSize}, selection);
    m_random->setState(*state);
    return true;
}

// Returns a reference into the table; an index equal to size() is already refused.
const ButtonRow& buttonAt(std::size_t index) {
    if (index >= kButtons.size()) {
        throw Error(Cause::NoSuchButton, {.number = static_cast<std::int64_t>(index)});
    }
    return kButtons[index];
}

// Gives the text press() would return without running anything, which lets the window set the box
// before the press starts.
std::string countTextAfter(const Command& command, std::string_view text) {
    return sheetCountTextAfter(command, normalizeCountText(text));
}

}  // namespace horomi
