#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "problems/problem_families.h"
#include "problems/problem_list.h"

namespace horomi {

// A problem's numbers and signs, to order and count problems by.
using ProblemKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

inline ProblemKey keyOf(const ProblemRecord& r) { return {r.num1, r.op1, r.num2, r.op2, r.num3}; }

// The family that makes the problem (its index in kProblemFamilies), or
// kFamilyCount for a problem no family makes.
inline std::size_t familyOf(const ProblemRecord& r) {
    static const std::map<ProblemKey, std::size_t> index = [] {
        std::map<ProblemKey, std::size_t> m;
        for (std::size_t f = 0; f < kFamilyCount; ++f) {
            ProblemList list;
            kProblemFamilies[f].run(list);
            for (std::int32_t i = 0; i < list.count(); ++i) {
                m.emplace(keyOf(list.records()[static_cast<std::size_t>(i)]), f);
            }
        }
        return m;
    }();
    const auto found = index.find(keyOf(r));
    return found == index.end() ? kFamilyCount : found->second;
}

}  // namespace horomi
