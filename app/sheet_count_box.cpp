#include "app/sheet_count_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace horomi {
namespace {

bool isAccepted(QChar c) {
    return c.isDigit() || c == u'+' || c == u'-' || c == QLocale().decimalPoint().front() ||
           c == u'.';
}

}  // namespace

SheetCountBox::SheetCountBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    setAccelerated(false);
}

std::string SheetCountBox::text() const { return lineEdit()->text().toStdString(); }

void SheetCountBox::setText(const std::string& text) {
    lineEdit()->setText(QString::fromStdString(text));
}

void SheetCountBox::stepBy(int steps) {
    const std::string stepped = stepSpinText(text(), steps);
    setText(stepped);
    lineEdit()->selectAll();
}

QValidator::State SheetCountBox::validate(QString&, int&) const {
    // Pasted text of any kind is kept as it stands; a command reads it as 0.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SheetCountBox::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void SheetCountBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QApplication::beep();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool isCharacter = !typed.isEmpty() && typed.front().isPrint() &&
                             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (isCharacter) {
        for (const QChar c : typed) {
            if (!isAccepted(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace horomi
