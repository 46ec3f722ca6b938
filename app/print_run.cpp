#include "app/print_run.h"

#include <exception>
#include <thread>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "app/qt_glue.h"
#include "app/window_controls.h"
#include "platform/sheet_printer.h"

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
    if (widget == nullptr || widget->window() != m_window) {
        return false;
    }
    if (m_onEscape && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_onEscape();
    }
    return true;
}

void waitOffThread(QWidget& window, const std::function<void()>& work,
                   std::function<void()> onEscape) {
    const WindowInputBlock block(window, std::move(onEscape));
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input is delivered, to be dropped by the block: excluded input would
    // wait in the queue and replay afterwards.
    loop.exec();
    worker.join();
}

PrintRun::PrintRun(QWidget& window, SheetPrinter& printer) : m_window(&window), m_printer(&printer) {}

PrintRun::~PrintRun() = default;

void PrintRun::exec(const std::function<void(Printer&)>& work) {
    ProgressPrinter printer(*m_printer, m_progress);
    std::exception_ptr failure;

    QTimer dialogDelay;
    dialogDelay.setSingleShot(true);
    connect(&dialogDelay, &QTimer::timeout, this, &PrintRun::showDialog);
    dialogDelay.start(kDialogDelayMs);
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, &PrintRun::updateDialog);
    ticker.start(50);

    m_printer->beginRun(m_progress);
    waitOffThread(
        *m_window,
        [&] {
            try {
                work(printer);
            } catch (...) {
                failure = std::current_exception();
            }
            m_printer->endRun();
        },
        [this] { cancel(); });

    m_dialog.reset();
    if (failure && !m_progress.cancelRequested.load()) {
        std::rethrow_exception(failure);
    }
}

void PrintRun::cancel() { m_progress.cancelRequested.store(true); }

void PrintRun::showDialog() {
    if (m_dialog) {
        return;
    }
    m_dialog = std::make_unique<QProgressDialog>(m_window);
    m_dialog->setWindowTitle(toQString(kApplicationTitle));
    m_dialog->setCancelButtonText(QStringLiteral("キャンセル"));
    if (auto* bar = m_dialog->findChild<QProgressBar*>()) {
        bar->setAccessibleName(QStringLiteral("印刷した枚数"));
    }
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    connect(m_dialog.get(), &QProgressDialog::canceled, this, &PrintRun::cancel);
    updateDialog();
    m_dialog->show();
}

void PrintRun::updateDialog() {
    if (!m_dialog) {
        return;
    }
    const int planned = std::max(m_progress.planned.load(), 1);
    const int done = std::min(m_progress.done.load(), planned);
    m_dialog->setMaximum(planned);
    m_dialog->setValue(done);
    m_dialog->setLabelText(QStringLiteral("%1 / %2 枚").arg(done).arg(m_progress.planned.load()));
}

}  // namespace horomi
