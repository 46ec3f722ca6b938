#pragma once

#include <array>
#include <cstdint>

#include "problems/problem_families.h"
#include "problems/problem_list.h"
#include "problems/random_source.h"

namespace horomi {

// One size of mixed sheet: its grid and, per family in table order, the
// cumulative end of its quota in the mix buffer (family f fills slots
// ends[f-1] + 1 .. ends[f], with ends[-1] taken as 0).
struct MixQuota {
    std::int32_t total;
    std::int32_t rows;
    std::int32_t columns;
    std::array<std::int32_t, kFamilyCount> ends;

    std::int32_t quota(std::size_t family) const {
        return ends[family] - (family == 0 ? 0 : ends[family - 1]);
    }
};

inline constexpr std::int32_t kMixSizeCount = 5;

// Rows 1..5 as mixSizeIndex selects them (index 0 here is row 1).
inline constexpr std::array<MixQuota, kMixSizeCount> MixQuotaTable{{
    {20, 10, 2, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
    {30, 10, 3, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
    {45, 15, 3, {4, 9, 13, 18, 22, 27, 31, 36, 40, 45}},
    {60, 20, 3, {6, 12, 18, 24, 30, 36, 42, 48, 54, 60}},
    {80, 20, 4, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80}},
}};

// The quota row for a mixSizeIndex, or nullptr outside 1..5.
const MixQuota* mixQuotaFor(std::int32_t mixSizeIndex);

// The assembly area of a mixed sheet, as large as the problem list.
using MixBuffer = std::array<ProblemRecord, kProblemCapacity>;

// Builds one mixed sheet into the list: for every family in table order it
// empties the list, generates the family, shuffles it and takes its quota from
// the front into the buffer; then it empties the list, copies the assembled
// sheet back, sets nextFree after it and shuffles twice.
void assembleMixedSheet(ProblemList& list, MixBuffer& buffer, const MixQuota& quota,
                        RandomSource& random);

}  // namespace horomi
