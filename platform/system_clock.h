#pragma once

#include "problems/random_source.h"

namespace horomi {

// The machine's own clock.
class SystemClock final : public Clock {
public:
    std::uint32_t seedReading() override;
};

}  // namespace horomi
