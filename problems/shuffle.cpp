#include "shuffle.h"

#include <algorithm>

namespace horomi {

void ShuffleProblems(ProblemList& list, RandomSource& random) {
    // Records past the capacity do not exist; never reach for them.
    const std::int32_t count = std::min(list.nextFree - 1, kProblemCapacity);
    if (count <= 0) {
        return;
    }
    auto at = [&list](std::int32_t index) -> ProblemRecord& {
        return list.records[static_cast<std::size_t>(index)];
    };
    for (std::int32_t k = 0; k < count; ++k) {
        random.reseedFromClock();
        const std::int32_t r = random.randomBelow(count - 1);
        list.scratch = at(k);
        at(k) = at(r);
        at(r) = list.scratch;
    }
}

}  // namespace horomi
