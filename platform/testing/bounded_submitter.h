#pragma once

#include "platform/cups/job_submitter.h"

namespace horomi {

// A submitter's options with these bounds and everything else as it comes
// (designated initializers would have to name every member to build clean).
inline SubmitterOptions boundedBy(const Timeouts& timeouts) {
    SubmitterOptions options;
    options.timeouts = timeouts;
    return options;
}

}  // namespace horomi
