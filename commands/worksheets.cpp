/*
 * Carries out the button commands on one problem list that lasts between them. A worksheet command
 * adds its families to the list, shuffles and prints from it, while a mixed command replaces the
 * list for each sheet. Both set the grid in m_settings first, because printing takes its rows and
 * columns from there.
 */
#include "commands/worksheets.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "printing/print_worksheets.h"
#include "problems/shuffle.h"

namespace horomi {

// Only the addresses are kept, so the generator and the glyphs must outlive this object.
Worksheets::Worksheets(RandomSource& random, const GlyphSet& glyphs)
    : m_random(&random), m_glyphs(&glyphs) {}

// The grid and the selection keep their values.
void Worksheets::reset() {
    m_problems.clearProblems();
    m_mixBuffer.fill(ProblemRecord{});
    m_settings.mixSizeIndex = 1;
}

void Worksheets::restore(const ProblemList::Records& records, std::int32_t nextFree,
                         const MixBuffer& mixBuffer, const WorksheetSettings& settings,
                         const GlyphSelection& selection) {
    // nextFree counts from 1, so 202 means 201 listed problems. The clamp keeps the span inside
    // the records.
    const auto listed = static_cast<std::size_t>(std::clamp(nextFree - 1, 0, kProblemCapacity));
    m_problems.assign(std::span(records).first(listed));
    // Slots past the list hold what the developer fill wrote there.
    for (std::size_t i = listed; i < records.size(); ++i) {
        if (!records[i].isEmpty()) {
            m_problems.setRecord(static_cast<std::int32_t>(i), records[i]);
        }
    }
    m_mixBuffer = mixBuffer;
    m_settings = settings;
    m_selection = selection;
}

void Worksheets::run(const Command& command, std::int32_t sheetCount, Printer& printer,
                     RunOptions options) {
    switch (command.kind) {
        case CommandKind::Worksheet:
            runWorksheetCommand(command, sheetCount, printer, options);
            break;
        case CommandKind::Mixed: {
            // Size 0 prints with the size already in the settings and leaves it there afterwards.
            if (command.mixSizeIndex == 0) {
                printMixedWorksheets(sheetCount, printer, options);
                break;
            }
            // The size goes back to 1 however printing ends.
            struct ResetSize {
                WorksheetSettings& settings;
                ~ResetSize() { settings.mixSizeIndex = 1; }
            } reset{m_settings};
            m_settings.mixSizeIndex = command.mixSizeIndex;
            printMixedWorksheets(sheetCount, printer, options);
            break;
        }
        case CommandKind::PrinterSettings:
            break;
    }
}

void Worksheets::runWorksheetCommand(const Command& command, std::int32_t sheetCount,
                                     Printer& printer, RunOptions options) {
    m_settings.rows = command.rows;
    m_settings.columns = command.columns;
    // Room is checked for the whole command before anything is added, so its families are never
    // split by a restart. With 1464 problems listed, 366 more do not fit and the list ends up with
    // just those 366.
    if (command.problemCount() > m_problems.freeSlots()) {
        m_problems.clearProblems();
    }
    for (const Family f : command.families()) {
        appendFamily(f);
    }
    // Printing starts at the first slot, so without the shuffle the sheets would show the problems
    // family by family.
    shuffleProblems();
    printSheets(sheetCount, printer, options);
}

void Worksheets::printMixedWorksheets(std::int32_t sheetCount, Printer& printer,
                                      RunOptions options) {
    const MixQuota* quota = mixQuotaFor(m_settings.mixSizeIndex);
    if (quota == nullptr) {
        return;  // no such size: nothing to print
    }
    m_settings.rows = quota->rows;
    m_settings.columns = quota->columns;
    // The grid is already set here, so a count of 0 still changes the size but leaves the list
    // alone.
    if (sheetCount <= 0) {
        return;
    }
    const std::int32_t jobsPerSheet = options.answerKeys ? 2 : 1;
    // The product is taken in 64 bits because the largest count with keys would overflow 32 bits,
    // and it is capped when announced.
    const std::int64_t planned = quota->total > 0 ? std::int64_t{sheetCount} * jobsPerSheet : 0;
    printer.beginCommand(static_cast<std::int32_t>(std::min<std::int64_t>(planned, INT32_MAX)));
    for (std::int32_t sheet = 0; sheet < sheetCount; ++sheet) {
        assembleMixedSheet(m_problems, m_mixBuffer, *quota, *m_random);
        // One sheet is printed per call, because the next assembly overwrites the problems this
        // one reads.
        printWorksheets(printer, *m_glyphs, m_problems,
                        {m_settings.rows, m_settings.columns, 1, options.answerKeys, sheet});
    }
    printer.endCommand();
}

void Worksheets::printSheets(std::int32_t sheetCount, Printer& printer, RunOptions options) {
    const SheetSettings sheets{m_settings.rows, m_settings.columns, sheetCount, options.answerKeys};
    // The same settings go to the announced count and to the printing, so the two agree.
    printer.beginCommand(sheetsToPrint(m_problems, sheets));
    printWorksheets(printer, *m_glyphs, m_problems, sheets);
    printer.endCommand();
}

// The qualifier is needed: inside the class the plain name finds this member, not the free
// function.
void Worksheets::shuffleProblems() { horomi::shuffleProblems(m_problems, *m_random); }

void Worksheets::fillTestProblems() {
    for (std::int32_t i = 0; i < 1000; ++i) {
        ProblemRecord r;
        // Separate statements fix the order of the draws, so a given generator state gives the
        // same problems.
        r.num1 = m_random->randomBelow(18) + 1;
        r.num2 = m_random->randomBelow(8) + 1;
        r.num3 = m_random->randomBelow(8) + 1;
        r.op1 = m_random->randomReal() >= 0.5 ? CodeMinus : CodePlus;
        r.op2 = m_random->randomReal() >= 0.5 ? CodeMinus : CodePlus;
        r.eq = CodeEquals;
        m_problems.setRecord(i, r);
    }
}

std::array<RandomDigit, 100> Worksheets::randomDigits() {
    std::array<RandomDigit, 100> digits{};
    for (std::int32_t i = 1; i <= 100; ++i) {
        const std::int32_t d = m_random->randomBelow(10);
        // Numbers 1 to 19 fall in the column at 40, 20 starts the next at 140 with y back at 0,
        // and 100 stands alone at 540.
        digits[static_cast<std::size_t>(i - 1)] = {(i / 20) * 100 + 40, (i % 20) * 15, d};
    }
    return digits;
}

std::string sheetCountTextAfter(const Command& command, std::string_view text) {
    return command.kind == CommandKind::Mixed ? std::string("1") : std::string(text);
}

}  // namespace horomi
