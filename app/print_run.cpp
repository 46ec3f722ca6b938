#include "app/print_run.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "api/window_layout.h"
#include "app/qt_glue.h"
#include "app/sheets_delivered_note.h"
#include "app/wait_off_thread.h"
#include "messages/print_words.h"
#include "platform/sheet_printer.h"
#include "printing/cancellable_printer.h"
#include "printing/error.h"

namespace horomi {
PrintRun::PrintRun(QWidget& window, SheetPrinter& printer)
    : m_window(&window), m_printer(&printer) {}

PrintRun::~PrintRun() = default;

void PrintRun::exec(const std::function<void(Printer&)>& work) {
    CancellablePrinter printer(*m_printer, m_progress);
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
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RunCancelled&) {
            return;  // a cancel is no error; any other failure is, cancel or not
        } catch (...) {
        }
        if (printer.sheetBegun() && m_printer->deliversSheetBySheet()) {
            rethrowWithDeliveredNote(failure);
        }
        std::rethrow_exception(failure);
    }
}

void PrintRun::rethrowWithDeliveredNote(std::exception_ptr failure) {
    // The run is over: the settings are the window's again.
    const SheetDestination destination = m_printer->settings().outputFileName().isEmpty()
                                             ? SheetDestination::PrintServer
                                             : SheetDestination::Files;
    const QString deliveredNote =
        sheetsDeliveredNote(m_progress.planned.load(), m_progress.done.load(),
                            m_progress.maybeDelivered.load(), destination);
    if (!deliveredNote.isEmpty()) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& error) {
            throw Error(error, deliveredNote.toStdString());
        } catch (const std::exception& error) {
            throw Error(Error(error.what()), deliveredNote.toStdString());
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}

void PrintRun::cancel() { m_progress.cancelRequested.store(true); }

bool PrintRun::cancelled() const { return m_progress.cancelRequested.load(); }

void PrintRun::showDialog() {
    m_dialogDue = true;
    // A question of the run (a login) may be open over the window the run
    // belongs to: the progress waits for it rather than cover it.
    const QWidget* modal = QApplication::activeModalWidget();
    if (m_dialog || (modal != nullptr && modal != m_window->window())) {
        return;  // a question of the run is open: the progress waits for it
    }
    m_dialog = std::make_unique<QProgressDialog>(m_window);
    m_dialog->setWindowTitle(toQString(kApplicationTitle));
    m_dialog->setCancelButtonText(toQString(printWord(PrintWord::Cancel)));
    if (auto* bar = m_dialog->findChild<QProgressBar*>()) {
        bar->setAccessibleName(toQString(printWord(PrintWord::SheetsPrinted)));
    }
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    connect(m_dialog.get(), &QProgressDialog::canceled, this, &PrintRun::cancel);
    // Escape reaches the dialog's cancel shortcut only once the dialog is the
    // active window; before that it rejects the dialog, which must cancel too.
    connect(m_dialog.get(), &QDialog::rejected, this, &PrintRun::cancel);
    updateDialog();
    m_dialog->show();
}

void PrintRun::updateDialog() {
    if (!m_dialog) {
        if (m_dialogDue) {
            showDialog();
        }
        return;
    }
    const int planned = std::max(m_progress.planned.load(), 1);
    const int done = std::min(m_progress.done.load(), planned);
    m_dialog->setMaximum(planned);
    m_dialog->setValue(done);
    const QString count =
        toQString(fillPrintWord(PrintWord::SheetsDone, done, m_progress.planned.load()));
    m_dialog->setLabelText(m_progress.waitingForRoom.load()
                               ? QStringLiteral("プリンタの順番待ち（%1）").arg(count)
                               : count);
}

}  // namespace horomi
