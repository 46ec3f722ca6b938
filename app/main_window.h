#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QWidget>

#include "api/workbook.h"
#include "commands/command_table.h"
#include "commands/worksheets.h"

class QCheckBox;

namespace horomi {

class DigitOverlay;
class LoginPrompt;
class LoginRelay;
class KeptQueue;
class SettingsStore;
class PdfFileQuestion;
class PdfPictureSet;
class PrintRun;
class ErrorReport;
class PrinterSetup;
class SheetCountBox;
class SheetPrinter;

// The main window: every control of the program, each found by its object
// name, built and bound from the one button table. An error that ends a
// command is shown by the error report, and the window goes on with the data
// as the command left it. Window's thread only; a print run's work is given
// the worksheets, never a widget.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    // The sheets are drawn from the pictures' glyph set and go to printer,
    // whose settings setup edits; the preview's PDF export takes the
    // pictures as they are encoded for every job.
    MainWindow(RandomSource& random, const PdfPictureSet& pictures, SheetPrinter& printer,
               PrinterSetup& setup, ErrorReport& errors, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Worksheets& worksheets() const { return m_workbook->worksheets(); }

    // Runs the operation of a control that is never shown ("BitBtn1",
    // "Button14", ...), as its click would. Returns false for an unknown name.
    bool runHiddenControl(std::string_view name);

    // What a button of the table runs: a command with the sheet count read
    // from the box once, or the printer settings.
    void runCommand(const Command& command);
    void openPrinterSettings();
    // Prints the list as it stands, as many sheets as the box says.
    void printList();
    // Writes 100 random digits onto the window until its next repaint.
    void drawRandomDigits();

    // Keeps the user's choices in store from now on: those of an earlier
    // session are put in place at once, asking nothing of the print server
    // (a queue stays a name in queue until a sheet needs it), and every later
    // change of the printer settings or of the two boxes is stored. A kept
    // queue that a press finds gone is reported once. Both must outlive the
    // window.
    void rememberChoices(SettingsStore& store, KeptQueue& queue);

    // Where the preview asks for the file of its PDF; the system's save
    // dialog unless set. question must outlive the window.
    void setPdfFileQuestion(PdfFileQuestion& question) { m_pdfFile = &question; }
    // Where a print run asks the person for the print server's login; the
    // login dialog unless set. prompt must outlive the window.
    void setLoginPrompt(LoginPrompt& prompt);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // The window's own caption, frame, size and colours.
    void setUpFrame();
    // The buttons of the one table, in tab order; returns the last.
    QWidget* addButtons();
    // Runs printing work off the window's thread (PrintRun), reporting an
    // error that ends it.
    void runPrinting(const std::function<void(Printer&)>& work);
    // The same on printer, with window (this one or a dialog of it) taking no
    // input meanwhile. Returns whether the work ran to its end: it neither
    // failed nor was cancelled, and the window is not closing.
    bool runPrinting(const std::function<void(Printer&)>& work, SheetPrinter& printer,
                     QWidget& window);
    // Runs printing work against a recording printer and shows what it
    // printed; prints exactly that when the user says so.
    void preview(const std::function<void(Printer&)>& work);
    // Runs a handler, reporting an error that ends it.
    template <typename Handler>
    void guarded(Handler&& handler);
    // The choices as they stand now, stored when they are remembered.
    void storeChoices();
    // Opens the printer settings on the kept queue where the server has it.
    void selectKeptQueue();
    void reportGoneQueue();

    const PdfPictureSet* m_pictures;
    SheetPrinter* m_printer;
    PrinterSetup* m_setup;
    ErrorReport* m_errors;
    SheetCountBox* m_sheetCount = nullptr;
    QCheckBox* m_answerKeys = nullptr;
    QCheckBox* m_preview = nullptr;
    std::unique_ptr<PdfFileQuestion> m_pdfFileDialog;
    PdfFileQuestion* m_pdfFile = nullptr;
    std::unique_ptr<LoginPrompt> m_loginDialog;
    std::unique_ptr<LoginRelay> m_login;  // the printer asks through it
    DigitOverlay* m_digits = nullptr;
    // Changed by a print run's thread while the window waits in runPrinting.
    std::unique_ptr<Workbook> m_workbook;
    SettingsStore* m_store = nullptr;
    KeptQueue* m_keptQueue = nullptr;
    PrintRun* m_run = nullptr;    // the run in progress
    bool m_askingServer = false;  // the printer settings wait for the server's answers
    bool m_closeAfterRun = false;
};

}  // namespace horomi
