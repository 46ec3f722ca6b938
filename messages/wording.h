#pragma once

#include <span>
#include <string>

#include "messages/cause.h"

namespace horomi {

// Which front-end reads the message: where the window's words are wrong in
// the browser, the browser has a row of its own.
enum class Edition : std::uint8_t { Desktop, Browser };

// The message of a cause with its facts, as the user reads it (UTF-8).
std::string wording(Cause cause, const ErrorDetails& facts = {},
                    Edition edition = Edition::Desktop);

// The system's reason for an errno, in the user's words.
std::string systemReason(int error);

// Every cause, in the order of the table, for the tests.
std::span<const Cause> allCauses();

}  // namespace horomi
