#pragma once

#include <array>
#include <cstdint>
#include <functional>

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
// Slots are numbered 1..1500 in nextFree; records[] is indexed from 0.
class ProblemList {
public:
    // Called with the new nextFree after every append.
    using CounterObserver = std::function<void(std::int32_t)>;

    ProblemList() = default;
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    // Zeroes every slot and scratch and sets nextFree to 1; the counter
    // display keeps its value.
    void ClearProblems();

    // Writes the problem into slot nextFree, moves nextFree on and updates the
    // counter display. A problem appended to a full list is dropped, so nothing
    // is written past slot 1500 and nextFree never exceeds 1501.
    void AppendProblem(std::int32_t num1, std::int32_t op1, std::int32_t num2, std::int32_t op2,
                       std::int32_t num3);

    std::int32_t count() const { return nextFree - 1; }
    std::int32_t freeSlots() const { return kProblemCapacity + 1 - nextFree; }

    std::int32_t counterDisplay() const { return m_counterDisplay; }
    void setCounterObserver(CounterObserver observer) { m_observer = std::move(observer); }

    std::array<ProblemRecord, kProblemCapacity> records{};
    ProblemRecord scratch{};
    std::int32_t nextFree = 1;

private:
    std::int32_t m_counterDisplay = 0;
    CounterObserver m_observer;
};

}  // namespace horomi
