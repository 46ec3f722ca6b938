#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "messages/cause.h"
#include "messages/wording.h"

namespace horomi {

// The one error type of the program: what failed (its cause) and its details.
// what() is the message worded for the user (UTF-8); the window's error
// report shows it as it stands, the browser words the cause for itself.
class Error : public std::runtime_error {
public:
    explicit Error(Cause cause, ErrorDetails details = {})
        : Error(cause, std::make_shared<const ErrorDetails>(std::move(details)), {}) {}
    // Words that are not ours (a test's, an outside library's), as they stand.
    explicit Error(const std::string& words) : Error(Cause::Words, ErrorDetails{.words = words}) {}
    // `failure` with a note after its message, such as how far a run came.
    Error(const Error& failure, std::string_view note)
        : Error(failure.m_cause, failure.m_details,
                std::string(failure.what()) + std::string(note)) {}

    Cause cause() const { return m_cause; }
    const ErrorDetails& details() const { return *m_details; }

private:
    Error(Cause cause, std::shared_ptr<const ErrorDetails> details, std::string text)
        : std::runtime_error(text.empty() ? wording(cause, *details) : text),
          m_cause(cause),
          m_details(std::move(details)) {}

    Cause m_cause;
    std::shared_ptr<const ErrorDetails> m_details;  // shared, so that copying cannot throw
};

// Thrown out of a print run that the user cancelled: no further sheet starts,
// and nothing is reported.
class RunCancelled : public std::exception {
public:
    const char* what() const noexcept override {
        static const std::string text = wording(Cause::Cancelled);
        return text.c_str();
    }
};

}  // namespace horomi
