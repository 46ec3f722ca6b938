#pragma once

#include <atomic>
#include <cstdint>

namespace horomi {

// What a print run and the window watching it share.
//
// planned and done count the same thing: jobs, one page each, an answer
// sheet being a job of its own. planned is what the run's commands mean to
// print; done is what the destination holds: jobs the print server accepted
// or files written (counted by the printer that delivers them). A window
// may say "N 枚のうち k 枚" from the two.
struct RunProgress {
    std::atomic<bool> cancelRequested{false};
    std::atomic<std::int32_t> planned{0};
    std::atomic<std::int32_t> done{0};
    // True while the run waits for room in a full or busy print queue.
    std::atomic<bool> waitingForRoom{false};
    // Jobs whose whole document reached the print server but whose answer
    // did not come: the server may print them. Not counted in done.
    std::atomic<std::int32_t> maybeDelivered{0};
};

// A cancel flag that is never raised, for work that nothing may cancel.
inline const std::atomic<bool> kNeverCancelled{false};

}  // namespace horomi
