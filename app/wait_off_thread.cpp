#include "app/wait_off_thread.h"

#include <exception>
#include <thread>

#include <QEventLoop>
#include <QMetaObject>

#include "app/window_input_block.h"

namespace horomi {

void waitOffThread(QWidget& window, const std::function<void()>& work,
                   std::function<void()> onEscape) {
    const WindowInputBlock block(window, std::move(onEscape));
    QEventLoop loop;
    // Written by the worker before it posts the quit, read after the join.
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();  // thrown here, it would end the program
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input is delivered, to be dropped by the block: excluded input would
    // wait in the queue and replay afterwards.
    loop.exec();
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace horomi
