#include "problem_list.h"

namespace horomi {

void ProblemList::ClearProblems() {
    records.fill(ProblemRecord{});
    scratch = ProblemRecord{};
    nextFree = 1;
}

void ProblemList::AppendProblem(std::int32_t num1, std::int32_t op1, std::int32_t num2,
                                std::int32_t op2, std::int32_t num3) {
    if (nextFree < 1 || nextFree > kProblemCapacity) {
        return;
    }
    ProblemRecord& slot = records[static_cast<std::size_t>(nextFree - 1)];
    slot.num1 = num1;
    slot.op1 = op1;
    slot.num2 = num2;
    slot.op2 = op2;
    slot.num3 = num3;
    slot.eq = CodeEquals;
    ++nextFree;
    m_counterDisplay = nextFree;
    if (m_observer) {
        m_observer(m_counterDisplay);
    }
}

}  // namespace horomi
