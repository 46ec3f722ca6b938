#pragma once

#include <QPushButton>

namespace horomi {

// A push button that also clicks on Enter while it has the keyboard focus,
// as well as on Space.
class CommandButton final : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace horomi
