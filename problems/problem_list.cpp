/*
 * Keeps the problems packed from the front of a fixed array, with m_nextFree as the 1-based slot
 * of the next append.
 */
#include "problems/problem_list.h"

#include <algorithm>

namespace horomi {

void ProblemList::clearProblems() {
    m_records.fill(ProblemRecord{});
    m_scratch = ProblemRecord{};
    m_nextFree = 1;
}

void ProblemList::appendProblem(std::int32_t num1, std::int32_t op1, std::int32_t num2,
                                std::int32_t op2, std::int32_t num3) {
    // 1501 is the full state: slot 1500 is taken and nothing more fits.
    if (m_nextFree > kProblemCapacity) {
        return;
    }
    m_records[static_cast<std::size_t>(m_nextFree - 1)] = {num1, op1,        num2, op2,
                                                           num3, CodeEquals, 0};
    ++m_nextFree;
    // Shows the next free slot, not the count: 2 after the first append to an empty list.
    m_counterDisplay = m_nextFree;
}

void ProblemList::assign(std::span<const ProblemRecord> records) {
    // Clearing comes before the copy, so the span must not view this list's own records.
    clearProblems();
    const std::size_t n = std::min(records.size(), m_records.size());
    std::copy_n(records.begin(), n, m_records.begin());
    m_nextFree = static_cast<std::int32_t>(n) + 1;
}

void ProblemList::setRecord(std::int32_t index, const ProblemRecord& record) {
    if (index >= 0 && index < kProblemCapacity) {
        m_records[static_cast<std::size_t>(index)] = record;
    }
}

void ProblemList::swapThroughScratch(std::int32_t a, std::int32_t b) {
    // With a equal to b the record stays as it was and scratch still receives it.
    ProblemRecord& first = m_records[static_cast<std::size_t>(a)];
    ProblemRecord& second = m_records[static_cast<std::size_t>(b)];
    m_scratch = first;
    first = second;
    second = m_scratch;
}

}  // namespace horomi
