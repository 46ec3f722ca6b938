// The kept choices with the real printer on the private print server: a
// queue kept from an earlier session takes the sheets while the server has
// it and gives way to the default queue, reported once, when it is gone;
// starting on kept choices asks the server nothing.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/settings_store.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/pdf_job_printer.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/timing.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "problems/random_source.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

class NoSetup final : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter&) override {}
};

// The program as main() puts it together, on a settings file of the test's own.
class Program : private WindowParts {
public:
    explicit Program(const QString& settingsFile)
        : printer(pictures),
          store(settingsFile),
          kept(printer),
          window(random, pictures, printer, m_setup, errors) {
        window.rememberChoices(store, kept);
    }

    void press(const char* button) {
        auto* widget = window.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(widget, nullptr) << button;
        QTest::mouseClick(widget, Qt::LeftButton);
    }

private:
    NoSetup m_setup;

public:
    PdfJobPrinter printer;
    SettingsStore store;
    PdfJobPrinterKeptQueue kept;
    RecordingErrorReport errors;
    MainWindow window;
};

class KeptChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sharedServerDir().empty()) << "HOROMI_TEST_CUPS_DIR is not set";
        ASSERT_TRUE(fs::exists(serverSocket(sharedServerDir())))
            << "the private print server is not running";
    }
    void keep(const QString& queue) {
        Choices choices;
        choices.queue = queue;
        SettingsStore(file).save(choices);
    }

    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("horomi/horomi.ini"));
};

TEST_F(KeptChoicesTest, AKeptQueueTakesTheSheetsWhileTheServerHasIt) {
    const OwnQueue queue("kept");
    queue.script("disable");  // holds the job where the test can see it
    keep(queue.name());
    Program program(file);
#if HOROMI_USE_CUPS
    EXPECT_EQ(program.printer.settings().printerName(), QString()) << "not asked at start";
#endif
    program.press("BitBtn31");
    EXPECT_EQ(jobCountOf(queue.name(), QStringLiteral("not-completed")), 1);
    queue.script("enable");
    EXPECT_TRUE(program.errors.texts.empty());
    EXPECT_EQ(program.store.load().queue, queue.name());
}

TEST_F(KeptChoicesTest, AGoneQueueGivesWayToTheDefaultAndIsReportedOnce) {
    // A server of the test's own, its default queue stopped, holds the jobs
    // where the test can count them.
    const OwnServer server;
    const ServerOverride route(server.socket());
    server.script("disable");
    keep(QStringLiteral("horomi-gone-queue"));
    Program program(file);
    program.press("BitBtn31");
    program.press("BitBtn31");
    EXPECT_EQ(
        jobCountOf(QStringLiteral("horomi-test"), QStringLiteral("not-completed"), server.socket()),
        2);
    ASSERT_EQ(program.errors.texts.size(), 1u);
    EXPECT_TRUE(program.errors.texts[0].contains(QStringLiteral("「horomi-gone-queue」")))
        << program.errors.texts[0].toStdString();
    EXPECT_NE(program.store.load().queue, QStringLiteral("horomi-gone-queue"))
        << "forgotten, not reported at the next start";
}

TEST_F(KeptChoicesTest, StartingOnKeptChoicesAsksTheServerNothing) {
#if !HOROMI_USE_CUPS
    GTEST_SKIP() << "Qt's native engine lists the printers as its settings are made";
#endif
    keep(QStringLiteral("horomi-test"));
    const SilentServer silent;
    const ServerOverride route(silent.address());
    const auto start = SteadyClock::now();
    {
        Program program(file);
        program.window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program.window));
        const std::chrono::duration<double> shown = SteadyClock::now() - start;
        EXPECT_LT(shown.count(), 1.0 * kSlowdown) << "the kept choices waited on the print server";
        EXPECT_EQ(program.kept.keptQueue(), "horomi-test");
    }
}

}  // namespace
}  // namespace horomi
