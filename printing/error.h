#pragma once

#include <stdexcept>
#include <string>

namespace horomi {

// The one error type of the program. The message is UTF-8 text meant for the
// user; the window's error report shows it as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace horomi
