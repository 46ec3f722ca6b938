#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace horomi {

// The codes kept in the operator cells and the equals cell. They lie above the
// digits 0-9 so that the glyph lookup treats digits and signs alike.
enum SymbolCode : std::int32_t {
    CodePlus = 11,
    CodeMinus = 12,
    CodeEquals = 13,
};

// One problem: numbers and symbol codes side by side, drawn cell by cell.
struct ProblemRecord {
    std::int32_t num1 = 0;
    std::int32_t op1 = 0;
    std::int32_t num2 = 0;
    std::int32_t op2 = 0;
    std::int32_t num3 = 0;
    std::int32_t eq = 0;
    std::int32_t spare = 0;  // never anything but 0

    bool isEmpty() const { return *this == ProblemRecord{}; }
    friend bool operator==(const ProblemRecord&, const ProblemRecord&) = default;
};

inline constexpr std::int32_t kProblemCapacity = 1500;

// The one store of worksheet problems of a run, with fixed storage.
// Slots are numbered 1..1500 in nextFree; records() is indexed from 0.
// Every write goes through the operations below, so nothing is ever written
// past slot 1500 and nextFree stays within 1..1501.
class ProblemList {
public:
    using Records = std::array<ProblemRecord, kProblemCapacity>;

    ProblemList() = default;
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    // Zeroes every slot and scratch and sets nextFree to 1; the counter
    // display keeps its value.
    void clearProblems();

    // Writes the problem into slot nextFree, moves nextFree on and sets the
    // counter display to it. A problem appended to a full list is dropped.
    void appendProblem(std::int32_t num1, std::int32_t op1, std::int32_t num2, std::int32_t op2,
                       std::int32_t num3);

    // Empties the list, then holds the given records in slots 1..n (at most
    // the capacity) with nextFree after them. The counter display is left alone.
    void assign(std::span<const ProblemRecord> records);

    // Writes one record at a 0-based index without moving nextFree, as the
    // developer test fill does; an index outside the list is ignored.
    void setRecord(std::int32_t index, const ProblemRecord& record);

    // Exchanges two records (0-based) by way of scratch, which keeps the
    // record that was at a. REQUIRES: both indexes below the capacity.
    void swapThroughScratch(std::int32_t a, std::int32_t b);

    const Records& records() const { return m_records; }
    const ProblemRecord& scratch() const { return m_scratch; }
    std::int32_t nextFree() const { return m_nextFree; }
    std::int32_t count() const { return m_nextFree - 1; }
    std::int32_t freeSlots() const { return kProblemCapacity + 1 - m_nextFree; }
    std::int32_t counterDisplay() const { return m_counterDisplay; }

private:
    Records m_records{};
    ProblemRecord m_scratch{};
    std::int32_t m_nextFree = 1;
    std::int32_t m_counterDisplay = 0;
};

}  // namespace horomi
