#include "app/error_report.h"

#include <QMessageBox>

#include "api/window_layout.h"
#include "app/qt_glue.h"

namespace horomi {

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.')) {
        return message + u'.';
    }
    return message;
}

void MessageBoxErrorReport::show(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, toQString(kApplicationTitle), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

}  // namespace horomi
