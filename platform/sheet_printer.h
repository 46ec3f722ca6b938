#pragma once

#include "printing/printer.h"

class QPrinter;

namespace horomi {

// The program's one printer as the window holds it: where the sheets go, and
// the settings (queue, paper, orientation, output file) that the printer
// settings dialog edits in place and every later job follows.
class SheetPrinter : public Printer {
public:
    virtual QPrinter& settings() = 0;
};

}  // namespace horomi
