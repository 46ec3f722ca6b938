#pragma once

#include <chrono>
#include <string>

namespace horomi {

// The print server as the window's thread meets it. Qt asks the server for its
// printers (making a printer, opening the print dialog) without a bound of
// its own; these keep such questions from freezing the window.

// Whether the print server answers, within bound in all, every question the
// printer settings dialog will ask it: the list of printers and the default
// (cupsGetDests), each printer's attributes (cupsGetNamedDest) and its PPD
// file with the options and paper sizes (cupsGetPPD). Ask it off the
// window's thread; false (a server that answers only part of it): open the
// dialog under PrintServerMuted, showing no printers. Where printing needs
// no print server (Windows), always true.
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
