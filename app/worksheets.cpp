/*
 * Carries out the commands on one shared problem list. A worksheet command appends its families to
 * what earlier commands left, shuffles and prints, while a mixed command builds a new list for
 * each sheet. Both pass rows, columns and sheet count to printing through m_settings, so these
 * must be set before PrintWorksheets is called.
 */
#include "worksheets.h"

#include "print_worksheets.h"
#include "shuffle.h"

namespace horomi {

Worksheets::Worksheets(RandomSource& random, Printer& printer, GlyphSet& glyphs,
                       TextBox& sheetCountBox)
    : m_random(&random), m_printer(&printer), m_glyphs(&glyphs), m_settings(sheetCountBox) {
    // The observer keeps this object's address, so the object must stay where it was built for as
    // long as the list can call it.
    m_problems.setCounterObserver([this](std::int32_t value) { m_settings.counterDisplay = value; });
}

void Worksheets::FormCreate() {
    m_problems.ClearProblems();
    m_mixBuffer.fill(ProblemRecord{});
    m_settings.mixSizeIndex = 1;
}

void Worksheets::ShuffleProblems() { horomi::ShuffleProblems(m_problems, *m_random); }

void Worksheets::PrintWorksheets() {
    horomi::PrintWorksheets(*m_printer, *m_glyphs, m_problems,
                            {m_settings.rows, m_settings.columns, m_settings.sheetCount()});
}

void Worksheets::RunWorksheetCommand(std::int32_t rows, std::int32_t columns,
                                     std::span<const Family> families) {
    m_settings.rows = rows;
    m_settings.columns = columns;
    // Checked for all families together, before the first is appended, so a command's problems are
    // never split by a clearing. Older problems are dropped only when the new ones would not fit.
    if (problemCount(families) > m_problems.freeSlots()) {
        m_problems.ClearProblems();
    }
    for (const Family f : families) {
        runFamily(f);
    }
    ShuffleProblems();
    m_printer->beginCommand();
    PrintWorksheets();
}

void Worksheets::run(const MixedCommand& command) {
    if (command.mixSizeIndex == 0) {
        PrintMixedWorksheets();
        return;
    }
    // The size goes back to 1 however printing ends.
    struct ResetSize {
        WorksheetSettings& settings;
        // Runs on a throw as well, so a failed print cannot leave "20" printing another size.
        ~ResetSize() { settings.mixSizeIndex = 1; }
    } reset{m_settings};
    m_settings.mixSizeIndex = command.mixSizeIndex;
    PrintMixedWorksheets();
}

void Worksheets::PrintMixedWorksheets() {
    const MixQuota* quota = mixQuotaFor(m_settings.mixSizeIndex);
    if (quota == nullptr) {
        return;  // no such size: nothing to print
    }
    m_settings.rows = quota->rows;
    m_settings.columns = quota->columns;
    // Read before the box is set to 1, because PrintWorksheets reads the box again. With 3 left in
    // it, each of the three mixed sheets would be printed as a count of 3.
    const std::int32_t sheets = m_settings.sheetCount();
    m_settings.setSheetCount(1);
    if (sheets <= 0) {
        return;
    }
    m_printer->beginCommand();
    for (std::int32_t sheet = 0; sheet < sheets; ++sheet) {
        AssembleMixedSheet(m_problems, m_mixBuffer, *quota, *m_random);
        PrintWorksheets();
    }
}

void Worksheets::FillTestProblems() {
    // Fills slots by position and leaves the list's counter alone. The order of the five draws
    // decides which values a given generator state produces.
    for (std::size_t i = 0; i < 1000; ++i) {
        ProblemRecord& r = m_problems.records[i];
        r.num1 = m_random->randomBelow(18) + 1;
        r.num2 = m_random->randomBelow(8) + 1;
        r.num3 = m_random->randomBelow(8) + 1;
        r.op1 = m_random->randomReal() >= 0.5 ? CodeMinus : CodePlus;
        r.op2 = m_random->randomReal() >= 0.5 ? CodeMinus : CodePlus;
        r.eq = CodeEquals;
    }
}

std::array<RandomDigit, 100> Worksheets::DrawRandomDigits() {
    std::array<RandomDigit, 100> digits{};
    for (std::int32_t i = 1; i <= 100; ++i) {
        const std::int32_t d = m_random->randomBelow(10);
        // Columns are 100 apart and rows 15: i = 19 gives x 40, y 285, and i = 20 starts the next
        // column at x 140, y 0.
        digits[static_cast<std::size_t>(i - 1)] = {(i / 20) * 100 + 40, (i % 20) * 15, d};
    }
    return digits;
}

}  // namespace horomi
