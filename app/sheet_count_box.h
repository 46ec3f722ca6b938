#pragma once

#include <QAbstractSpinBox>

#include "api/count_text.h"

namespace horomi {

// The sheet-count box. It holds whatever text the user typed or pasted; only
// a command reads it, by the reading rule. Typing, or committing text from an
// input method, accepts the digits 0-9, signs and the decimal separator and
// beeps at every other character and at Enter. Full-width digits and signs
// become their ASCII characters, however they arrive (pasted text included),
// so that "３" reads as 3. Up, Down, PageUp, PageDown, the wheel and the spin
// buttons step the value read by one, without bounds.
class SheetCountBox final : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SheetCountBox(QWidget* parent = nullptr);

    std::string text() const;
    void setText(const std::string& text);
    // The text read by the reading rule; never changes it.
    std::int32_t sheetCount() const { return readSheetCount(text()); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    bool event(QEvent* event) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace horomi
