#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <QDialog>
#include <QPointer>

#include "platform/print_login.h"

class QLineEdit;
class QWidget;

namespace horomi {

// How the window puts a print server's request for a login to the person,
// on the window's thread. Behind an interface so that tests answer it
// without a modal loop.
class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;
    // The person's answer; nullopt when they decline.
    virtual std::optional<Login> ask(QWidget* parent, const LoginQuestion& question) = 0;
    // Ends a question still open as declined: the run it was for has stopped.
    virtual void withdraw() = 0;
};

// The login dialog: which server asks, ユーザー名 (filled in with the user's
// login name), パスワード (never shown), OK and キャンセル. From the second
// attempt on it says that the password was wrong.
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const LoginQuestion& question, QWidget* parent);
    ~LoginDialog() override;

    // The login as typed. The password field is emptied, its undo history
    // with it, so that the dialog keeps no copy.
    Login takeLogin();

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
};

// The dialog, as the program asks.
class LoginDialogPrompt final : public LoginPrompt {
public:
    std::optional<Login> ask(QWidget* parent, const LoginQuestion& question) override;
    void withdraw() override;

private:
    QPointer<LoginDialog> m_open;
};

// Overwrites a password's characters before it is let go.
void forgetPassword(Login& login);

// Carries a print run's login questions from its thread to the window's
// thread and the answers back. The window's thread is then inside the run's
// own event loop, which runs the question; the run's thread waits for the
// answer for as long as the person takes, but no longer than the run: a
// question ends unanswered as soon as the watched cancel flag is set or the
// relay stops, and an open dialog is closed then. Nothing is kept once an
// answer is handed over.
//
// ask() is safe on any thread; the rest belongs to the window's thread.
class LoginRelay final : public QObject {
    Q_OBJECT
public:
    LoginRelay(QWidget& window, LoginPrompt& prompt);
    ~LoginRelay() override;  // stops, and waits until no question waits
    LoginRelay(const LoginRelay&) = delete;
    LoginRelay& operator=(const LoginRelay&) = delete;

    void setPrompt(LoginPrompt& prompt) { m_prompt = &prompt; }

    // The cancel flag of the run under way; nullptr between runs. It must
    // outlive every question asked while it is watched.
    void watch(const std::atomic<bool>* cancel) { m_cancel.store(cancel); }

    // The person's answer to question; nullopt when they decline, the run is
    // cancelled or the relay has stopped. Blocks the calling thread.
    std::optional<Login> ask(const LoginQuestion& question);

    // Every question waiting, and every later one, ends unanswered.
    void stop();

private:
    struct Request;
    void answer(const std::shared_ptr<Request>& request);
    bool givenUp() const;

    QWidget* m_window;
    LoginPrompt* m_prompt;
    std::atomic<const std::atomic<bool>*> m_cancel{nullptr};
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::atomic<bool> m_stopped{false};
    int m_waiting = 0;  // threads inside ask(); guarded by m_mutex
};

}  // namespace horomi
