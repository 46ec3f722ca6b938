/*
 * Draws the seed, traces it for failures, then reseeds the source.
 */
#include "app/tests/window_parts.h"

#include "problems/testing/scripted_seeds.h"

namespace horomi {

WindowParts::WindowParts() : seed(testSeed()), trace(__FILE__, __LINE__, seedTrace(seed)) {
    random.reseed();
}

}  // namespace horomi
