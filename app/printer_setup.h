#pragma once

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>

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

// The system's print dialog as the printer settings: printer (a PDF file
// among them), paper and orientation. It never prints, so its confirm button
// reads OK. It opens on the printer's current choice, so that confirming
// without a change changes nothing; cancelling puts the choice back as it was.
// Confirming a file that exists asks nothing: a press never overwrites one.
class PrinterSettingsDialog final : public QPrintDialog {
    Q_OBJECT
public:
    PrinterSettingsDialog(QPrinter& printer, QWidget* parent);

    void reject() override;

private:
    void confirm();

    // What the dialog may change on the printer.
    struct Choice {
        QPrinter::OutputFormat format;
        QString printerName;
        QString outputFileName;
        QPageLayout pageLayout;
    };
    PrinterSettingsDialog(QPrinter& printer, const Choice& before, QWidget* parent);
    static Choice choiceOf(const QPrinter& printer);
    static void restore(QPrinter& printer, const Choice& choice);

    QPrinter* m_printer;
    Choice m_before;
};

class PrintDialogSetup final : public PrinterSetup {
public:
    void exec(QWidget* parent, QPrinter& printer) override;
};

}  // namespace horomi
