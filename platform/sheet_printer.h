#pragma once

#include <utility>

#include "platform/print_login.h"
#include "printing/printer.h"
#include "printing/run_progress.h"

class QPrinter;

namespace horomi {

// The program's one printer as the window holds it: where the sheets go, and
// the settings (queue, paper, orientation, output file) that the printer
// settings dialog edits in place and every later job follows.
//
// A print run uses it from a thread of its own, between beginRun and endRun;
// meanwhile the window leaves settings() alone. During the run every wait
// of the printer gives up when cancel is requested (the run's
// CancellablePrinter starts no sheet after it), and each sheet that reaches
// its destination is counted in the run's progress.
class SheetPrinter : public Printer {
public:
    virtual QPrinter& settings() = 0;

    virtual void beginRun(RunProgress& progress) { m_progress = &progress; }
    // Called on the run's thread whatever became of it: every job handed on
    // has reached its destination or been cancelled when it returns.
    virtual void endRun() noexcept { m_progress = nullptr; }

    // How the printer asks for a login when the print server wants one; set
    // once by the window before any run. The printer calls it on the thread
    // that talks to the server (see AskLogin). None: such a server is
    // refused.
    void setAskLogin(AskLogin ask) { m_askLogin = std::move(ask); }

    // Whether the sheets of a run leave one by one, so that a run that fails
    // part way can say how many reached their destination. A printer that
    // keeps the whole run or writes it at its end (the preview's recording,
    // a saved PDF) has none that got through.
    virtual bool deliversSheetBySheet() const { return true; }

protected:
    const RunProgress* progress() const { return m_progress; }
    const AskLogin& askLogin() const { return m_askLogin; }
    void sheetDelivered() {
        if (m_progress != nullptr) m_progress->done.fetch_add(1);
    }

private:
    // Set by beginRun and cleared by endRun, on the run's thread. A printer
    // whose threads of its own read it (a queue's sender reporting a job)
    // starts them after beginRun and joins them before endRun clears it:
    // they never see it change.
    RunProgress* m_progress = nullptr;
    AskLogin m_askLogin;
};

}  // namespace horomi
