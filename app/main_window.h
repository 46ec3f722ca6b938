#pragma once

#include <memory>
#include <string_view>

#include <QWidget>

#include "glyph_set.h"
#include "worksheets.h"

class QPrinter;

namespace horomi {

class DigitOverlay;
class ErrorReport;
class PrinterSetup;
class SheetCountBox;

// The main window: every control of the program, each found by its object
// name, and the handlers that run the commands. An error that ends a handler
// is shown by the error report, and the window goes on with the data as the
// handler left it.
class TForm1 final : public QWidget {
    Q_OBJECT
public:
    // printer takes the sheets; setupPrinter is what the printer setup edits
    // (the same printer in the program).
    TForm1(RandomSource& random, Printer& printer, QPrinter& setupPrinter, PrinterSetup& setup,
           ErrorReport& errors, QWidget* parent = nullptr);
    ~TForm1() override;

    Worksheets& worksheets() { return *m_worksheets; }

    // Runs the operation of a control that is never shown ("BitBtn1",
    // "Button14", ...), as its click would. Returns false for an unknown name.
    bool runHiddenControl(std::string_view name);

    // Opens the printer setup.
    void Button1Click();
    // Writes 100 random digits onto the window until its next repaint.
    void DrawRandomDigits();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void bindCommands();
    // Runs a handler, reporting an error that ends it.
    template <typename Handler>
    void guarded(Handler&& handler);

    QPrinter* m_setupPrinter;
    PrinterSetup* m_setup;
    ErrorReport* m_errors;
    GlyphSet m_glyphs;
    SheetCountBox* m_sheetCount = nullptr;
    DigitOverlay* m_digits = nullptr;
    std::unique_ptr<Worksheets> m_worksheets;
};

}  // namespace horomi
