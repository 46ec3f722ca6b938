/*
 * Puts a print server's login question to the person while the thread that asked waits. Off the
 * window's thread, ask() queues answer() to that thread and sleeps on m_answered; answer() opens
 * the prompt and hands the result back through a shared Request. m_mutex guards the Request's
 * login and flags and the count m_waiting, while the stop and cancel flags are atomics that
 * givenUp() reads. Leftover passwords are overwritten where they end up: in ask() once the answer
 * is copied, in answer() when the asker has gone, in the prompt when the person declined.
 */
#include "app/login_dialog.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "api/window_layout.h"
#include "app/qt_glue.h"

namespace horomi {
namespace {

// How often a waiting question looks whether its run has stopped.
constexpr std::chrono::milliseconds kCancelPoll{20};

QString messageOf(const LoginQuestion& question) {
    const QString server = QString::fromStdString(question.server);
    if (question.attempt > 1) {
        return QStringLiteral(
                   "パスワードが違います。印刷サーバ「%1」にもう一度ログインしてください。")
            .arg(server);
    }
    return QStringLiteral("印刷サーバ「%1」がログインを求めています。").arg(server);
}

// The user's login name, where the question names no user.
QString loginName() {
    QString name = qEnvironmentVariable("USER");
    // Windows sets USERNAME instead. With neither set the name stays empty, and the dialog then
    // starts in the user field rather than the password field.
    if (name.isEmpty()) {
        name = qEnvironmentVariable("USERNAME");
    }
    return name;
}

void forget(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

}  // namespace

void forgetPassword(Login& login) { forget(login.password); }

LoginDialog::LoginDialog(const LoginQuestion& question, QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit(this)), m_password(new QLineEdit(this)) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(toQString(kApplicationTitle));
    setWindowModality(Qt::ApplicationModal);

    auto* message = new QLabel(messageOf(question), this);
    message->setObjectName(QStringLiteral("LoginMessage"));
    message->setTextFormat(Qt::PlainText);  // the server's name is not markup
    message->setWordWrap(true);

    m_user->setObjectName(QStringLiteral("LoginUser"));
    m_user->setText(question.user.empty() ? loginName() : QString::fromStdString(question.user));
    m_password->setObjectName(QStringLiteral("LoginPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("LoginOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("LoginCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("ユーザー名"), m_user);
    fields->addRow(QStringLiteral("パスワード"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

LoginDialog::~LoginDialog() { m_password->setText(QString()); }

Login LoginDialog::takeLogin() {
    // Spaces around the user name are dropped, but the password goes on exactly as typed, since a
    // space may belong to it.
    Login login{m_user->text().trimmed().toStdString(), m_password->text().toStdString()};
    // setText, unlike clear(), also drops the undo history that holds the text.
    m_password->setText(QString());
    return login;
}

std::optional<Login> LoginDialogPrompt::ask(QWidget* parent, const LoginQuestion& question) {
    LoginDialog dialog(question, parent);
    m_open = &dialog;
    const int result = dialog.exec();
    m_open = nullptr;
    // Taken whatever the result, so that a password typed before キャンセル is overwritten too.
    Login login = dialog.takeLogin();
    if (result != QDialog::Accepted) {
        forgetPassword(login);
        return std::nullopt;
    }
    return login;
}

void LoginDialogPrompt::withdraw() {
    if (m_open) {
        // Makes the exec() in ask() return Rejected, which ask() turns into nullopt.
        m_open->reject();
    }
}

// Held by both threads through a shared_ptr. The question is filled in before the call is queued
// and only read afterwards, so it needs no lock.
struct LoginRelay::Request {
    LoginQuestion question;
    std::optional<Login> login;  // guarded by the relay's m_mutex, as the flags
    bool answered = false;
    bool abandoned = false;  // the asking thread no longer waits
};

LoginRelay::LoginRelay(QWidget& window, LoginPrompt& prompt)
    : m_window(&window), m_prompt(&prompt) {}

LoginRelay::~LoginRelay() {
    stop();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answered.wait(lock, [this] { return m_waiting == 0; });
}

void LoginRelay::stop() {
    {
        // Under the lock, so that a waiting thread cannot miss the wakeup.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped.store(true);
    }
    m_answered.notify_all();
}

bool LoginRelay::givenUp() const {
    // Loaded once, so that the null test and the read use the same pointer even if watch() changes
    // it in between.
    const std::atomic<bool>* cancel = m_cancel.load();
    return m_stopped.load() || (cancel != nullptr && cancel->load());
}

std::optional<Login> LoginRelay::ask(const LoginQuestion& question) {
    // Queueing here would deadlock: the thread would wait for a call that only it can run.
    if (QThread::currentThread() == thread()) {
        // Asked on the window's thread itself: nothing to carry.
        return givenUp() ? std::nullopt : m_prompt->ask(m_window, question);
    }
    // Shared, because the queued call may run after ask() has given up and returned.
    auto request = std::make_shared<Request>();
    request->question = question;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (givenUp()) {
        return std::nullopt;
    }
    ++m_waiting;
    // Dropped unrun if the relay goes first; the wait below then ends on stop.
    QMetaObject::invokeMethod(
        this, [this, request] { answer(request); }, Qt::QueuedConnection);
    // Setting the cancel flag does not wake m_answered, so the wait also ends every 20 ms to look
    // at it.
    while (!request->answered && !givenUp()) {
        m_answered.wait_for(lock, kCancelPoll);
    }
    std::optional<Login> login;
    // An answer that comes in together with a cancel or stop is dropped.
    if (request->answered && !givenUp()) {
        login = request->login;
    }
    if (request->login) {
        forgetPassword(*request->login);
    }
    request->abandoned = true;
    --m_waiting;
    lock.unlock();
    m_answered.notify_all();
    return login;
}

// Runs on the window's thread. The lock is not held while the prompt is open: the timer below
// takes the same mutex on this thread, and ask() needs it to notice a cancel.
void LoginRelay::answer(const std::shared_ptr<Request>& request) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (request->abandoned || givenUp()) {
            return;
        }
    }
    // The dialog goes over whatever is modal now, such as the progress.
    QWidget* parent = QApplication::activeModalWidget();
    // Closes the dialog once nobody waits for its answer.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this, &request] {
        bool closeIt = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            closeIt = request->abandoned || givenUp();
        }
        if (closeIt) {
            m_prompt->withdraw();
        }
    });
    // The ticks arrive through the event loop that the open dialog runs.
    watch.start(kCancelPoll);
    std::optional<Login> login =
        m_prompt->ask(parent != nullptr ? parent : m_window, request->question);
    watch.stop();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The asker left while the dialog was open, so nobody would read this login or overwrite
        // it later.
        if (request->abandoned) {
            if (login) {
                forgetPassword(*login);
            }
            return;
        }
        request->login = std::move(login);
        request->answered = true;
    }
    m_answered.notify_all();
}

}  // namespace horomi
