#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include <QObject>

#include "printing/run_progress.h"

class QProgressDialog;
class QWidget;

namespace horomi {

class Printer;
class SheetPrinter;

// One print run off the window's thread. The work gets a printer that adds up
// the planned sheets and stops between sheets on cancel; it must touch no
// widget. While it runs the window keeps painting and takes no input: clicks
// and keys meant for it are dropped, never replayed later; Escape cancels.
// A run longer than kDialogDelayMs shows a modal "k / N 枚" dialog with
// キャンセル, "プリンタの順番待ち（k / N 枚）" while the server has no room
// for another job; not while another dialog of the run (a login) is open,
// which would then be hidden under it. An error after the first sheet began
// ends with sheetsDeliveredNote (app/sheets_delivered_note.h).
//
// Belongs to the window's thread. Its progress is shared: the work's thread
// and the printer's sender write it while the window's thread reads it, so
// every field of RunProgress is atomic; cancel() and cancelled() are safe
// on any thread.
class PrintRun final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDialogDelayMs = 500;

    PrintRun(QWidget& window, SheetPrinter& printer);
    ~PrintRun() override;
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    // Returns when the work has ended and every sheet it handed on has reached
    // its destination or been cancelled. Rethrows the work's error, also
    // when a cancel was asked; a run stopped by its cancel returns normally.
    void exec(const std::function<void(Printer&)>& work);

    // No further sheet starts; the one under way is completed or cancelled.
    void cancel();
    // Whether a cancel was asked.
    bool cancelled() const;
    const std::atomic<bool>& cancelRequested() const { return m_progress.cancelRequested; }

private:
    void showDialog();
    void updateDialog();
    [[noreturn]] void rethrowWithDeliveredNote(std::exception_ptr failure);

    QWidget* m_window;
    SheetPrinter* m_printer;
    RunProgress m_progress;
    std::unique_ptr<QProgressDialog> m_dialog;  // once the run has lasted kDialogDelayMs
    bool m_dialogDue = false;                   // the delay is over
};

}  // namespace horomi
