#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "printing/progress_printer.h"

class QProgressDialog;
class QWidget;

namespace horomi {

class Printer;
class SheetPrinter;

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

// Runs work on a thread of its own and returns when it has ended; meanwhile
// the window keeps painting and takes no input but Escape (onEscape). work
// must touch no widget. What work throws is rethrown here, on the calling
// thread, once the worker has ended.
void waitOffThread(QWidget& window, const std::function<void()>& work,
                   std::function<void()> onEscape = {});

// Where a run's sheets go, as its report names them.
enum class SheetDestination { PrintServer, Files };

// How a run's error message ends: how many of the planned sheets reached
// their destination, and how many more may still print because their whole
// document reached the server but its answer did not. Empty when the run
// planned no sheet. A run whose error comes before its first sheet begins
// reports the error alone: no sheet was meant to go yet.
QString sheetsDeliveredNote(std::int32_t planned, std::int32_t done, std::int32_t maybeDelivered,
                            SheetDestination destination);

// One print run off the window's thread. The work gets a printer that adds up
// the planned sheets and stops between sheets on cancel; it must touch no
// widget. While it runs the window keeps painting and takes no input: clicks
// and keys meant for it are dropped, never replayed later; Escape cancels.
// A run longer than kDialogDelayMs shows a modal "k / N 枚" dialog with
// キャンセル, "プリンタの順番待ち（k / N 枚）" while the server has no room
// for another job; not while another dialog of the run (a login) is open,
// which would then be hidden under it. An error after the first sheet began
// ends with sheetsDeliveredNote.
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
