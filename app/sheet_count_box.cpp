#include "app/sheet_count_box.h"

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace horomi {
namespace {

// The box's characters as every front-end reads them (api/count_text.h).
QChar asciiOf(QChar c) { return QChar(countTextAscii(c.unicode())); }

// The core's characters, and the locale's decimal separator besides.
bool isAccepted(QChar typed) {
    return countTextAccepts(typed.unicode()) || asciiOf(typed) == QLocale().decimalPoint().front();
}

bool allAccepted(const QString& text) { return std::all_of(text.begin(), text.end(), isAccepted); }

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
    const std::string stepped = stepCountText(text(), steps);
    setText(stepped);
    lineEdit()->selectAll();
}

QValidator::State SheetCountBox::validate(QString& input, int&) const {
    // Every change of the text passes here, typed, committed or pasted.
    // Pasted text of any other kind is kept as it stands; a command reads it as 0.
    std::transform(input.begin(), input.end(), input.begin(), asciiOf);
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
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // A page is one step here, as an arrow key is.
        QKeyEvent arrow(event->type(), event->key() == Qt::Key_PageUp ? Qt::Key_Up : Qt::Key_Down,
                        event->modifiers(), event->text(), event->isAutoRepeat(),
                        static_cast<quint16>(event->count()));
        QAbstractSpinBox::keyPressEvent(&arrow);
        event->setAccepted(arrow.isAccepted());
        return;
    }
    const QString typed = event->text();
    const bool isCharacter = !typed.isEmpty() && typed.front().isPrint() &&
                             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (isCharacter && !allAccepted(typed)) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

bool SheetCountBox::event(QEvent* event) {
    // Text an input method commits reaches the line edit through here.
    if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        if (!allAccepted(input->commitString())) {
            // The composition ends as the input method says; only its text is refused.
            QApplication::beep();
            QInputMethodEvent refused(input->preeditString(), input->attributes());
            QAbstractSpinBox::event(&refused);
            event->accept();
            return true;
        }
    }
    return QAbstractSpinBox::event(event);
}

}  // namespace horomi
