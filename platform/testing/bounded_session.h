#pragma once

#include "platform/cups/session.h"

namespace horomi {

// A session's options with these bounds and everything else as it comes
// (designated initializers would have to name every member to build clean).
inline SessionOptions boundedBy(const Timeouts& timeouts) {
    SessionOptions options;
    options.timeouts = timeouts;
    return options;
}

}  // namespace horomi
