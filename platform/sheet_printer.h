#pragma once

#include <utility>

#include "platform/print_login.h"
#include "printing/printer.h"
#include "printing/progress_printer.h"

class QPrinter;

namespace horomi {

// The program's one printer as the window holds it: where the sheets go, and
// the settings (queue, paper, orientation, output file) that the printer
// settings dialog edits in place and every later job follows.
//
// A print run uses it from a thread of its own, between beginRun and endRun;
// meanwhile the window leaves settings() alone. During the run every wait
// of the printer gives up when cancel is requested, and each sheet that
// reaches its destination is counted in the run's progress.
class SheetPrinter : public Printer {
public:
    virtual QPrinter& settings() = 0;

    // How the printer asks the person for a login when the server wants one;
    // set once, before any run.
    void setAskLogin(AskLogin ask) { m_askLogin = std::move(ask); }

    virtual void beginRun(RunProgress& progress) { m_progress = &progress; }
    // Called on the run's thread whatever became of it: every job handed on
    // has reached its destination or been cancelled when it returns.
    virtual void endRun() noexcept { m_progress = nullptr; }

protected:
    const RunProgress* progress() const { return m_progress; }
    bool cancelRequested() const { return m_progress != nullptr && m_progress->cancelRequested.load(); }
    void sheetDelivered() {
        if (m_progress != nullptr) m_progress->done.fetch_add(1);
    }

    const AskLogin& askLogin() const { return m_askLogin; }

private:
    RunProgress* m_progress = nullptr;
    AskLogin m_askLogin;
};

}  // namespace horomi
