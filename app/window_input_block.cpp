/*
 * Filters the events of the whole application from construction to destruction and swallows those
 * that are input for one window. An event is tested first for its type, then for its window, and
 * only then for Escape, so painting and timers pass at once.
 */
#include "app/window_input_block.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace horomi {
namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowInputBlock::WindowInputBlock(QWidget& window, std::function<void()> onEscape)
    : m_window(&window), m_onEscape(std::move(onEscape)) {
    qApp->installEventFilter(this);
}

WindowInputBlock::~WindowInputBlock() { qApp->removeEventFilter(this); }

bool WindowInputBlock::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(event->type())) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // window() gives the top-level widget, so a child of m_window matches, while a dialog that is
    // a window of its own does not.
    if (widget == nullptr || widget->window() != m_window) {
        return false;
    }
    // An empty function would throw when called, hence the first test. A held Escape key calls it
    // again with each repeat.
    if (m_onEscape && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_onEscape();
    }
    // true ends delivery here; Escape is swallowed too, after its call.
    return true;
}

}  // namespace horomi
