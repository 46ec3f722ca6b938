#include "app/printer_setup.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace horomi {

PrinterSettingsDialog::PrinterSettingsDialog(QPrinter& printer, QWidget* parent)
    : PrinterSettingsDialog(printer, choiceOf(printer), parent) {}

// The choice is read before the system dialog is built, which changes it.
PrinterSettingsDialog::PrinterSettingsDialog(QPrinter& printer, const Choice& before,
                                             QWidget* parent)
    : QPrintDialog(&printer, parent), m_printer(&printer), m_before(before) {
    // Every sheet is one page of one copy: offer no page range or copies,
    // only the choice of printer (a PDF file among them), paper and orientation.
    setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);

    // Building the dialog selects the default queue on the printer, dropping
    // a chosen PDF file. Put the choice back before the dialog is shown: it
    // reads the printer then and selects the file entry with its name.
    restore(printer, m_before);

    // The system dialog's own button box, where there is one (not with a
    // native dialog): its confirm button says what it does here, and does
    // not ask whether to overwrite the chosen file, which no press ever does.
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        if (QPushButton* confirm = buttons->button(QDialogButtonBox::Ok)) {
            confirm->setText(QCoreApplication::translate("QPlatformTheme", "OK"));
        }
        disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
        connect(buttons, &QDialogButtonBox::accepted, this, &PrinterSettingsDialog::confirm);
    }
}

void PrinterSettingsDialog::confirm() {
    // A folder cannot be the file; every other name is left to the press.
    const auto* fileName = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (fileName != nullptr && fileName->isEnabled() && QFileInfo(fileName->text()).isDir()) {
        QMessageBox::warning(
            this, windowTitle(),
            QPrintDialog::tr("%1 is a directory.\nPlease choose a different file name.")
                .arg(fileName->text()));
        return;
    }
    accept();
}

void PrinterSettingsDialog::reject() {
    restore(*m_printer, m_before);
    QPrintDialog::reject();
}

PrinterSettingsDialog::Choice PrinterSettingsDialog::choiceOf(const QPrinter& printer) {
    return {printer.outputFormat(), printer.printerName(), printer.outputFileName(),
            printer.pageLayout()};
}

void PrinterSettingsDialog::restore(QPrinter& printer, const Choice& choice) {
    printer.setOutputFormat(choice.format);
    if (choice.format == QPrinter::NativeFormat && !choice.printerName.isEmpty()) {
        printer.setPrinterName(choice.printerName);
    }
    if (printer.outputFileName() != choice.outputFileName) {
        printer.setOutputFileName(choice.outputFileName);
    }
    printer.setPageLayout(choice.pageLayout);
}

void PrintDialogSetup::exec(QWidget* parent, QPrinter& printer) {
    PrinterSettingsDialog dialog(printer, parent);
    dialog.exec();
}

}  // namespace horomi
