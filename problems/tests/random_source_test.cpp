/*
 * Pins the generator to exact numbers, then checks its ranges over many draws. Scripted seeds or
 * setState put the generator in a known state, and a draw first advances that state and then
 * scales it to the bound. The splitmix64 rows fix the seeds themselves, because a changed value
 * would make an old seed replay a different run.
 */
#include "problems/random_source.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

TEST(RandomSource, GeneratorRuleAgainstHandComputedValues) {
    ScriptedSeeds seeds;
    RandomSource random(seeds);
    struct Case {
        const char* name;
        std::uint32_t state;
        std::int32_t bound;
        std::int32_t draw;
        std::uint32_t after;
    };
    // Each draw sets state = state * 134775813 + 1 modulo 2^32, then returns the upper 32 bits of
    // bound * state. From 12345 the state becomes 1655067934, about 0.385 of 2^32, so bound 100
    // gives 38.
    const Case cases[] = {
        {"from 0 the state becomes 1", 0, 10, 0, 1},
        {"from 1", 1, 10, 0, 134775814},
        {"wraps modulo 2^32", 134775814, 1000, 861, 3698175007u},
        {"upper half of bound times state", 12345, 100, 38, 1655067934},
        {"bound 0 gives 0 and still advances", 12345, 0, 0, 1655067934},
        {"bound 1 always 0", 0xFFFFFFFFu, 1, 0, 4160191484u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        random.setState(c.state);
        EXPECT_EQ(random.randomBelow(c.bound), c.draw);
        EXPECT_EQ(random.state(), c.after);
    }
    // randomReal advances the state by the same rule and divides the new state by 2^32, so 0.0 can
    // come up but 1.0 cannot.
    random.setState(0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(random.randomReal(), 4160191484.0 / 4294967296.0);
    random.setState(649090867);  // advances to 0
    EXPECT_EQ(random.randomReal(), 0.0);
}

TEST(RandomSource, ReseedTakesTheNextSeed) {
    ScriptedSeeds seeds({0xDEADBEEF});
    RandomSource random(seeds);
    random.reseed();
    EXPECT_EQ(random.state(), 0xDEADBEEFu);
}

// A seed names the same run everywhere (the page's ?seed=, the desktop PDF
// tool's --seed, a test's HOROMI_TEST_SEED): the seeds are splitmix64's.
TEST(Splitmix64Seeds, AreSplitmix64OfTheSeed) {
    struct Row {
        const char* name;
        std::uint64_t seed;
        std::array<std::uint32_t, 3> given;  // its first seeds
    };
    // The state wraps modulo 2^64: UINT64_MAX plus the first step is the step less one.
    const Row rows[] = {
        {"seed 0", 0, {0x7b1dcdafu, 0xa1b965f4u, 0x8009454fu}},
        {"a seed the tests use", 12345, {0xa9d111a0u, 0xf713f8edu, 0x80e6721du}},
        {"the largest seed wraps", UINT64_MAX, {0x1b652c20u, 0xdbf682c9u, 0xb27281e9u}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Splitmix64Seeds seeds(row.seed);
        for (const std::uint32_t seed : row.given) {
            EXPECT_EQ(seeds.nextSeed(), seed);
        }
    }
}

TEST(RandomSource, DrawsStayBelowTheirBound) {
    const std::uint64_t seed = testSeed();
    SCOPED_TRACE(seedTrace(seed));
    Splitmix64Seeds seeds(seed);
    RandomSource random(seeds);
    random.reseed();
    // 2147483647 is the largest 32-bit signed bound, where a product kept to 32 bits would
    // overflow.
    for (std::int32_t bound : {1, 2, 7, 1499, 2147483647}) {
        for (int i = 0; i < 1000; ++i) {
            // Both kinds of draw advance the same state, so they are checked interleaved along one
            // sequence.
            const std::int32_t r = random.randomBelow(bound);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, bound);
            const double x = random.randomReal();
            ASSERT_GE(x, 0.0);
            ASSERT_LT(x, 1.0);
        }
    }
}

}  // namespace
}  // namespace horomi
