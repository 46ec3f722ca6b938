#pragma once

#include <chrono>

namespace horomi {

// Whether the print server the environment names answers a request within
// `bound` in all, a refusal included: asked as the program asks, over the
// program's own bounded connection, its host name looked up by the lookup
// in use (setHostLookup).
bool printServerAnswers(std::chrono::milliseconds bound);

}  // namespace horomi
