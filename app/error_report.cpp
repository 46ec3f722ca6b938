/*
 * Turns an error message into the report's wording and shows it in a modal box, where exec()
 * returns only after the user closes it.
 */
#include "app/error_report.h"

#include <QMessageBox>

#include "api/window_layout.h"
#include "app/qt_glue.h"
#include "messages/report_text.h"

namespace horomi {

QString errorReportText(const QString& message) {
    return toQString(reportText(message.toStdString()));
}

void MessageBoxErrorReport::show(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, toQString(kApplicationTitle), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

}  // namespace horomi
