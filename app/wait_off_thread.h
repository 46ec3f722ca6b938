#pragma once

#include <functional>

class QWidget;

namespace horomi {

// Runs work on a thread of its own and returns when it has ended; meanwhile
// the window keeps painting and takes no input but Escape (onEscape). work
// must touch no widget. What work throws is rethrown here, on the calling
// thread, once the worker has ended.
void waitOffThread(QWidget& window, const std::function<void()>& work,
                   std::function<void()> onEscape = {});

}  // namespace horomi
