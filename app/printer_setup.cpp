#include "app/printer_setup.h"

#include <QPrintDialog>
#include <QPrinter>

namespace horomi {

void PrintDialogSetup::exec(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    // Every sheet is one page of one copy: offer no page range or copies,
    // only the choice of printer (a PDF file among them), paper and orientation.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dialog.exec();
}

}  // namespace horomi
