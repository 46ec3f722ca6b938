/*
 * Checks the dialog that asks for a print server's login. One test builds it from a question and
 * reads its fields directly; the other goes through the prompt, where a timer plays the user
 * inside the modal loop.
 */
#include "app/login_dialog.h"

#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/print_login.h"

namespace horomi {
namespace {

TEST(LoginDialog, AsksForTheServersLoginAndKeepsNoPassword) {
    // Set before a dialog is built: the third row's question names no user and expects this name
    // in the field.
    qputenv("USER", "jiro");
    const struct {
        const char* name;
        LoginQuestion question;
        const char* message;
        const char* user;
    } rows[] = {
        {"first attempt",
         {"localhost:631", "hanako", 1},
         "印刷サーバ「localhost:631」がログインを求めています。",
         "hanako"},
        {"a wrong password",
         {"localhost:631", "hanako", 3},
         "パスワードが違います。印刷サーバ「localhost:631」にもう一度ログインしてください。",
         "hanako"},
        {"no user named: the login name",
         {"<b>x</b>", "", 1},
         "印刷サーバ「<b>x</b>」がログインを求めています。",
         "jiro"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoginDialog dialog(row.question, nullptr);
        auto* message = dialog.findChild<QLabel*>(QStringLiteral("LoginMessage"));
        auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("LoginUser"));
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("LoginPassword"));
        ASSERT_TRUE(message && user && password);
        EXPECT_EQ(message->text(), QString::fromUtf8(row.message));
        // Plain text keeps a server name such as <b>x</b> from being read as markup, so it appears
        // letter for letter.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(user->text(), QString::fromUtf8(row.user));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // Typed key by key, because setText would leave no undo history for the check below.
        QTest::keyClicks(password, QStringLiteral("s3cret"));
        EXPECT_FALSE(password->displayText().contains(QStringLiteral("s3cret")));
        const Login login = dialog.takeLogin();
        EXPECT_EQ(login.user, row.user);
        EXPECT_EQ(login.password, "s3cret");
        EXPECT_TRUE(password->text().isEmpty());
        // In a password echo mode undo merely clears the line. Switched to Normal, it would bring
        // the typed text back if the history still held it.
        password->setEchoMode(QLineEdit::Normal);
        password->undo();
        EXPECT_TRUE(password->text().isEmpty()) << "the undo history kept the password";
    }
    qunsetenv("USER");
}

TEST(LoginDialog, OkAnswersWithTheLoginAndCancelDeclines) {
    const struct {
        const char* name;
        const char* button;
        bool answered;
    } rows[] = {{"OK", "LoginOk", true}, {"キャンセル", "LoginCancel", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoginDialogPrompt prompt;
        // Started before ask, which blocks until the dialog closes; the callback runs in that
        // dialog's event loop.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("LoginPassword")),
                             QStringLiteral("pw"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(row.button)),
                              Qt::LeftButton);
        });
        const std::optional<Login> login = prompt.ask(nullptr, {"localhost:631", "hanako", 1});
        // Cancel gives no login at all, although a password was typed.
        ASSERT_EQ(login.has_value(), row.answered);
        if (login) {
            EXPECT_EQ(login->password, "pw");
        }
    }
}

}  // namespace
}  // namespace horomi
