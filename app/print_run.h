#pragma once

#include <functional>
#include <memory>

#include <QObject>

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
// must touch no widget.
void waitOffThread(QWidget& window, const std::function<void()>& work,
                   std::function<void()> onEscape = {});

// One print run off the window's thread. The work gets a printer that adds up
// the planned sheets and stops between sheets on cancel; it must touch no
// widget. While it runs the window keeps painting and takes no input: clicks
// and keys meant for it are dropped, never replayed later; Escape cancels.
// A run longer than kDialogDelayMs shows a modal "k / N 枚" dialog with
// キャンセル.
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

private:
    void showDialog();
    void updateDialog();

    QWidget* m_window;
    SheetPrinter* m_printer;
    RunProgress m_progress;
    std::unique_ptr<QProgressDialog> m_dialog;  // once the run has lasted kDialogDelayMs
};

}  // namespace horomi
