#pragma once

class QPrinter;
class QWidget;

namespace horomi {

// The printer setup that the printer settings button opens on the program's
// one printer. Behind an interface so that tests answer it without a modal loop.
class PrinterSetup {
public:
    virtual ~PrinterSetup() = default;
    // What the user confirms becomes the printer's setting for every later
    // job; a cancel changes nothing. The result is not examined.
    virtual void exec(QWidget* parent, QPrinter& printer) = 0;
};

// The system's print dialog, limited to printer, paper and orientation.
class PrintDialogSetup final : public PrinterSetup {
public:
    void exec(QWidget* parent, QPrinter& printer) override;
};

}  // namespace horomi
