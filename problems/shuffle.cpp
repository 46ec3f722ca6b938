/*
 * Swaps each slot in turn with a partner drawn after a fresh reseed; a lone problem draws below 0,
 * gets 0 and swaps with itself.
 */
#include "problems/shuffle.h"

namespace horomi {

void shuffleProblems(ProblemList& list, RandomSource& random) {
    const std::int32_t count = list.count();
    for (std::int32_t k = 0; k < count; ++k) {
        random.reseed();
        list.swapThroughScratch(k, random.randomBelow(count - 1));
    }
}

}  // namespace horomi
