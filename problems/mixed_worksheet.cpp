/*
 * Builds a mixed sheet by using the list as a workspace for one family at a time while the buffer
 * collects each family's share.
 */
#include "problems/mixed_worksheet.h"

#include <algorithm>

#include "problems/shuffle.h"

namespace horomi {

const MixQuota* mixQuotaFor(std::int32_t mixSizeIndex) {
    if (mixSizeIndex < 1 || mixSizeIndex > kMixSizeCount) {
        return nullptr;
    }
    return &MixQuotaTable[static_cast<std::size_t>(mixSizeIndex - 1)];
}

void assembleMixedSheet(ProblemList& list, MixBuffer& buffer, const MixQuota& quota,
                        RandomSource& random) {
    std::int32_t start = 0;
    for (std::size_t f = 0; f < kFamilyCount; ++f) {
        list.clearProblems();
        kProblemFamilies[f].run(list);
        shuffleProblems(list, random);
        const std::int32_t end = quota.ends[f];
        if (end > start) {
            // In the 45-problem size, family index 1 has start 4 and end 9, so five records go to
            // buffer indexes 4 to 8.
            std::copy_n(list.records().begin(), end - start, buffer.begin() + start);
        }
        start = end;
    }
    // A negative total would become a huge size_t, hence the floor at 0.
    list.assign(std::span(buffer).first(static_cast<std::size_t>(std::max(quota.total, 0))));
    shuffleProblems(list, random);
    shuffleProblems(list, random);
}

}  // namespace horomi
