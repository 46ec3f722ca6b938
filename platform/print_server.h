#pragma once

#include <chrono>
#include <string>

namespace horomi {

// The print server as the window's thread meets it. Qt asks the server for its
// printers (making a printer, opening the print dialog) without a bound of
// its own; these keep such questions from freezing the window.

// Whether the print server answers within bound. Where printing needs no print
// server (Windows), always true.
bool printServerAnswersWithin(std::chrono::milliseconds bound);

// Whether the print server answers, within bound, everything Qt's print
// dialog will ask it.
bool printerSettingsAnswer(std::chrono::milliseconds bound);

// While it lives, every question this thread asks the print server fails at
// once, so that a list of printers comes back empty instead of waiting.
class PrintServerMuted {
public:
    PrintServerMuted();
    ~PrintServerMuted();
    PrintServerMuted(const PrintServerMuted&) = delete;
    PrintServerMuted& operator=(const PrintServerMuted&) = delete;

private:
    std::string m_previous;
};

}  // namespace horomi
