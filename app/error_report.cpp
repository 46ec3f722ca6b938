#include "error_report.h"

#include <QMessageBox>

#include "window_controls.h"

namespace horomi {

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.')) {
        return message + u'.';
    }
    return message;
}

void MessageBoxErrorReport::show(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical,
                    QString::fromUtf8(kApplicationTitle.data(),
                                      static_cast<qsizetype>(kApplicationTitle.size())),
                    text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace horomi
