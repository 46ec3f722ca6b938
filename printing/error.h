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

// Thrown out of a print run that the user cancelled: no further sheet starts,
// and nothing is reported.
class RunCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "印刷を取り消しました"; }
};

}  // namespace horomi
