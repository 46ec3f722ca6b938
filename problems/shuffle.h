#pragma once

#include "problems/problem_list.h"
#include "problems/random_source.h"

namespace horomi {

// Reorders slots 1 .. nextFree - 1 in place. Every position draws its partner
// from the whole list but its last slot, after reseeding from the seed source, so
// the problem in the last slot always moves. Slots from nextFree on, nextFree
// and the counter display are left alone.
void shuffleProblems(ProblemList& list, RandomSource& random);

}  // namespace horomi
