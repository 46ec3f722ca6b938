#pragma once

#include <QAbstractSpinBox>

#include "commands/worksheet_settings.h"

namespace horomi {

// The sheet-count box. It holds whatever text the user typed or pasted; only
// a command reads it, by the reading rule. Typing accepts digits, signs and
// the decimal separator and beeps at every other character and at Enter. Up,
// Down and the spin buttons step the value read by one, without bounds.
class SheetCountBox final : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SheetCountBox(QWidget* parent = nullptr);

    std::string text() const;
    void setText(const std::string& text);
    // The text read by the reading rule; never changes it.
    std::int32_t sheetCount() const { return readSpinText(text()); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace horomi
