#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "platform/cups/timeouts.h"
#include "platform/print_login.h"
#include "printing/run_progress.h"

namespace horomi {

// The questions asked of the print server outside a job submitter, each on a
// connection of its own made and ended by the call, on the calling thread.

// The server's default queue; nullopt when it has none. Throws Error when
// the server does not answer within the bounds; its waits also end when
// cancel becomes true (RunCancelled).
std::optional<std::string> defaultQueue(const Timeouts& timeouts = kQuickTimeouts,
                                        const std::atomic<bool>& cancel = kNeverCancelled,
                                        const AskLogin& askLogin = {});

// Whether the print server still has a queue ("name" or "name/instance"):
// nullopt when it does not answer within the bounds. Its waits end when
// cancel becomes true (RunCancelled); a server that refuses the question (a
// login declined or refused) throws its Error.
std::optional<bool> queueExists(const std::string& queue, const Timeouts& timeouts,
                                const std::atomic<bool>& cancel, const AskLogin& askLogin = {});

// Whether the print server answers, within `bound` in all, every question
// the printer settings dialog will ask it: the list of printers and the
// default (cupsGetDests), and for each printer its attributes
// (cupsGetNamedDest) and its PPD file with the options and paper sizes
// (cupsGetPPD). A server that answers only some of them: false.
bool printerSettingsAnswered(std::chrono::milliseconds bound);

}  // namespace horomi
