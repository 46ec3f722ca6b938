#pragma once

#include <functional>

#include <QObject>

class QWidget;

namespace horomi {

// While it lives, clicks, keys and wheel turns meant for the window (or any
// widget in it) are dropped: never queued to replay later. Escape calls
// onEscape. Other windows, such as a progress dialog, get their input.
class WindowInputBlock final : public QObject {
    Q_OBJECT
public:
    WindowInputBlock(QWidget& window, std::function<void()> onEscape = {});
    ~WindowInputBlock() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<void()> m_onEscape;
};

}  // namespace horomi
