#pragma once

#include <functional>

#include <QObject>

#include "printing/progress_printer.h"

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
    // its destination or been cancelled. Rethrows the work's error; a
    // cancelled run returns normally.
    void exec(const std::function<void(Printer&)>& work);

    // No further sheet starts; the one under way is completed or cancelled.
    void cancel();

    const RunProgress& progress() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDialog();
    void updateDialog();

    QWidget* m_window;
    SheetPrinter* m_printer;
    RunProgress m_progress;
    QProgressDialog* m_dialog = nullptr;
};

}  // namespace horomi
