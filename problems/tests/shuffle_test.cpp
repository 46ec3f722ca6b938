/*
 * Checks the shuffle in two ways: exact orders from scripted seeds, and properties that must hold
 * for whatever seed a run gets. The scripted cases rely on one reseed per position, so the n-th
 * seed decides the partner of the n-th slot. The other tests cover an empty list and a list filled
 * by all the families, including the slots past its end.
 */
#include "problems/shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "problems/problem_families.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// Seeds that make the next draw below 2 give 0 and 1.
constexpr std::uint32_t kLow = 0;
// The multiplier is odd, so the top bit survives the advance: the state becomes 0x80000001, and
// twice that has 1 in its upper 32 bits. From kLow the state becomes 1, which gives 0.
constexpr std::uint32_t kHigh = 0x80000000u;

std::vector<std::int32_t> firstNumbers(const ProblemList& list) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < list.count(); ++i)
        out.push_back(list.records()[static_cast<std::size_t>(i)].num1);
    return out;
}

// Numbers the problems 1 to n in num1, so that firstNumbers reads back as a permutation.
void fill(ProblemList& list, std::int32_t n) {
    for (std::int32_t i = 1; i <= n; ++i) list.appendProblem(i, CodePlus, 1, CodePlus, 1);
}

TEST(Shuffle, ExactOrdersWithScriptedSeeds) {
    struct Case {
        const char* name;
        std::int32_t problems;
        std::vector<std::uint32_t> seeds;
        std::vector<std::int32_t> order;
        std::int32_t inScratch;  // num1 of the record the last exchange took out
    };
    // Three problems draw below 2. Seeds high, low, high pick partners 1, 0, 1: 1 2 3 becomes 2 1
    // 3, then 1 2 3, then 1 3 2. With two problems the bound is 1, so both partners are slot 0
    // whatever the seed.
    const Case cases[] = {
        {"one problem stays", 1, {kHigh}, {1}, 1},
        {"two problems trade places", 2, {kHigh, kHigh}, {2, 1}, 2},
        {"three: only the last step moves", 3, {kLow, kHigh, kLow}, {3, 2, 1}, 3},
        {"three: every step moves", 3, {kHigh, kLow, kHigh}, {1, 3, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProblemList list;
        fill(list, c.problems);
        ScriptedSeeds seeds(c.seeds);
        RandomSource random(seeds);
        shuffleProblems(list, random);
        EXPECT_EQ(firstNumbers(list), c.order);
        EXPECT_EQ(seeds.seedCount, static_cast<std::size_t>(c.problems));
        EXPECT_EQ(list.scratch().num1, c.inScratch);
    }
}

TEST(Shuffle, EmptyListTakesNoSeedAndDrawsNothing) {
    ProblemList list;
    list.setRecord(3, {4, 0, 0, 0, 0, 0, 0});  // a record past nextFree
    ScriptedSeeds seeds({123});
    RandomSource random(seeds);
    random.setState(99);
    shuffleProblems(list, random);
    // With a count of 0 the loop body does not run, so neither the seed source nor the state is
    // touched.
    EXPECT_EQ(seeds.seedCount, 0u);
    EXPECT_EQ(random.state(), 99u);
    EXPECT_EQ(list.records()[3].num1, 4);
    EXPECT_TRUE(list.scratch().isEmpty());
}

TEST(Shuffle, KeepsEveryProblemMovesTheLastAndTouchesNothingElse) {
    ProblemList list;
    for (const ProblemFamily& f : kProblemFamilies) f.run(list);
    const std::int32_t count = list.count();
    list.setRecord(1400, {5, CodePlus, 5, CodePlus, 5, CodeEquals, 0});  // past nextFree
    const auto before = list.records();
    const std::int32_t counter = list.counterDisplay();

    const std::uint64_t seed = testSeed();
    SCOPED_TRACE(seedTrace(seed));
    Splitmix64Seeds seeds(seed);
    RandomSource random(seeds);
    for (int pass = 0; pass < 20; ++pass) {
        const ProblemRecord last = list.records()[static_cast<std::size_t>(count - 1)];
        shuffleProblems(list, random);
        // Earlier steps cannot reach the last slot, so its problem is still there when the final
        // step swaps it with a lower one. The check compares values, so it needs the problems to
        // differ from each other.
        EXPECT_NE(list.records()[static_cast<std::size_t>(count - 1)], last);
    }
    auto less = [](const ProblemRecord& a, const ProblemRecord& b) {
        return std::tie(a.num1, a.op1, a.num2, a.op2, a.num3) <
               std::tie(b.num1, b.op1, b.num2, b.op2, b.num3);
    };
    std::vector<ProblemRecord> was(before.begin(), before.begin() + count);
    std::vector<ProblemRecord> now(list.records().begin(), list.records().begin() + count);
    // Sorting both copies removes the order, so they are equal only if no problem was lost,
    // doubled or altered.
    std::sort(was.begin(), was.end(), less);
    std::sort(now.begin(), now.end(), less);
    EXPECT_EQ(was, now);
    EXPECT_TRUE(std::equal(before.begin() + count, before.end(), list.records().begin() + count));
    EXPECT_EQ(list.nextFree(), count + 1);
    EXPECT_EQ(list.counterDisplay(), counter);
}

}  // namespace
}  // namespace horomi
