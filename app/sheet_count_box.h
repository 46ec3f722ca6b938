#pragma once

#include <QAbstractSpinBox>

#include "worksheet_settings.h"

namespace horomi {

// The sheet-count box. It holds whatever text the user typed or pasted; only
// a command reads it, by the reading rule. Typing accepts digits, signs and
// the decimal separator and beeps at every other character and at Enter. Up,
// Down and the spin buttons step the value read by one, without bounds.
class SheetCountBox final : public QAbstractSpinBox, public TextBox {
    Q_OBJECT
public:
    explicit SheetCountBox(QWidget* parent = nullptr);

    std::string text() const override;
    void setText(const std::string& text) override;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace horomi
