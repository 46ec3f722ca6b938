// The window printing for real: buttons pressed as a user presses them, the
// real printer, and the private print server (scripts/private-cups.sh). Each
// fault gets a server of its own, so that every job it holds can be counted
// against the sheets the program believes it printed.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/tests/counting_printer.h"
#include "app/tests/recording_error_report.h"
#include "platform/qt_printer.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/private_cups.h"
#include "printing/forwarding_printer.h"
#include "printing/pdf_pictures.h"
#include "problems/testing/scripted_clock.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString kNoDefaultPrinter = QStringLiteral("デフォルトプリンタが存在しません.");

// The printer setup as a user confirms it: the choice is applied to the
// printer the setup edits.
class ChoosingSetup final : public PrinterSetup {
public:
    void exec(QWidget*, QPrinter& printer) override {
        if (choice) {
            choice(printer);
        }
    }
    std::function<void(QPrinter&)> choice;
};

// One window on one real printer, wired as the program wires them. The
// printer finds its default queue when it is made.
class Station {
public:
    // awaitPrinter: let the printer finish looking around first, as it has
    // by the time a user presses a button; else the window is made at once.
    explicit Station(bool awaitPrinter = true)
        : m_clock(m_seed), m_random(m_clock), m_printer(m_pictures), m_counting(m_printer) {
        m_random.reseedFromClock();
        if (awaitPrinter) {
            m_printer.awaitStartup();
        }
        m_form = std::make_unique<MainWindow>(m_random, m_pictures, m_counting, setup, errors);
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Types the sheet count into its box and clicks the button.
    void press(const char* button, const char* sheetCount) {
        sheetCountBox()->setText(sheetCount);
        click(button);
    }
    void click(const char* button) {
        auto* widget = m_form->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(widget, nullptr) << button;
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    SheetCountBox* sheetCountBox() {
        return m_form->findChild<SheetCountBox*>(QStringLiteral("SpinEdit5"));
    }
    const Worksheets& worksheets() const { return m_form->worksheets(); }
    MainWindow& window() { return *m_form; }
    CountingPrinter& counting() { return m_counting; }

    ChoosingSetup setup;
    RecordingErrorReport errors;

private:
    // Every problem of a run follows from the seed, shown when a check fails.
    const std::uint64_t m_seed = testSeed();
    const ::testing::ScopedTrace m_trace{__FILE__, __LINE__, seedTrace(m_seed)};
    SeededClock m_clock;
    RandomSource m_random;
    const GlyphSet m_glyphs;
    const PdfPictureSet m_pictures{m_glyphs};
    QtPrinter m_printer;
    CountingPrinter m_counting;
    std::unique_ptr<MainWindow> m_form;
};

// The image drawings a sheet showing list slots first+1 .. first+count
// makes: the three header pictures, six glyphs a problem and one more for
// each two-digit number.
std::size_t drawingsForSlots(const ProblemList& list, std::size_t first, std::size_t count) {
    std::size_t n = 3;
    for (std::size_t i = first; i < first + count; ++i) {
        const ProblemRecord& r = list.records()[i];
        n += 6;
        for (const std::int32_t number : {r.num1, r.num2, r.num3}) {
            n += number > 9 ? 1 : 0;
        }
    }
    return n;
}

class PrintFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sharedServerDir().empty()) << "HOROMI_TEST_CUPS_DIR is not set";
        ASSERT_TRUE(fs::exists(serverSocket(sharedServerDir())))
            << "the private print server is not running";
    }
};

TEST_F(PrintFaultsTest, EachSheetOfACommandIsOneJobOfOnePageOnTheServer) {
    Station station;
    CountingPrinter& printer = station.counting();
    const fs::path server = sharedServerDir();

    station.press("BitBtn31", "3");
    EXPECT_TRUE(station.errors.texts.empty());
    ASSERT_EQ(printer.jobIds.size(), 3u);
    const ProblemList& list = station.worksheets().problems();
    for (std::size_t sheet = 0; sheet < 3; ++sheet) {
        const fs::path file = jobFile(server, printer.jobIds[sheet]);
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(waitForJob(server, printer.jobIds[sheet], 10s));
        EXPECT_EQ(pageCount(file), 1);
        EXPECT_EQ(imageDrawings(file).size(), drawingsForSlots(list, sheet * 20, 20));
        std::printf("20-problem sheet %zu: %s\n", sheet + 1, file.c_str());
    }
    EXPECT_NE(printer.jobIds[0], printer.jobIds[1]);
    EXPECT_NE(printer.jobIds[1], printer.jobIds[2]);

    station.press("BitBtn27", "1");
    EXPECT_TRUE(station.errors.texts.empty());
    ASSERT_EQ(printer.jobIds.size(), 4u);
    EXPECT_EQ(station.sheetCountBox()->text(), "1");
    EXPECT_EQ(list.count(), 45);
    const fs::path mixed = jobFile(server, printer.jobIds[3]);
    ASSERT_TRUE(waitForJob(server, printer.jobIds[3], 10s));
    EXPECT_EQ(pageCount(mixed), 1);
    EXPECT_EQ(imageDrawings(mixed).size(), drawingsForSlots(list, 0, 45));
    std::printf("mixed 45 sheet: %s\n", mixed.c_str());
}

enum class Fault {
    NoPrinter,
    ServerNotRunning,
    QueueRejecting,
    QueueDisabled,
    ServerStopsMidCommand,
    FileNotWritable,
};

// What one press does to the printer: sheets begun (-1 where drawing the
// next sheet may overlap the failing one's sending), sheets accepted, and
// whether it ends in an error report.
struct PressOutcome {
    int begun;
    int accepted;
    bool reported;
};

struct FaultCase {
    const char* name;
    Fault fault;
    const char* reportStart;  // every report of the row starts so
    PressOutcome worksheet;   // "9-2-2 20", 3 sheets, from an empty list
    PressOutcome mixed;       // mixed "45", 2 sheets
};

const FaultCase kFaults[] = {
    // Nothing is opened: the page size is the first access, and it fails.
    {"no printer set up",
     Fault::NoPrinter,
     "デフォルトプリンタが存在しません.",
     {0, 0, true},
     {0, 0, true}},
    // Each first sheet is rendered, then cannot be handed over.
    {"print server not running",
     Fault::ServerNotRunning,
     "印刷ジョブを送信できませんでした: 印刷サーバ「",
     {-1, 0, true},
     {-1, 0, true}},
    {"queue not accepting jobs",
     Fault::QueueRejecting,
     "印刷ジョブを送信できませんでした: プリンタ「horomi-test」は印刷ジョブを受け付けていません",
     {-1, 0, true},
     {-1, 0, true}},
    // Held jobs are accepted jobs.
    {"queue disabled", Fault::QueueDisabled, "", {3, 3, false}, {2, 2, false}},
    // The server goes after the first sheet of each command.
    {"server stopped mid-command",
     Fault::ServerStopsMidCommand,
     "印刷ジョブを送信できませんでした: 印刷サーバ「",
     {-1, 1, true},
     {-1, 1, true}},
    // The file cannot even be opened.
    {"print to an unwritable folder",
     Fault::FileNotWritable,
     "ファイル「",
     {1, 0, true},
     {1, 0, true}},
};

TEST_F(PrintFaultsTest, AFaultEndsTheCommandAndTheServerHoldsWhatTheProgramBelieves) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);

        // The row's world, made before its printer, as the program would
        // find it at start.
        std::unique_ptr<OwnServer> server;
        std::unique_ptr<ServerOverride> route;
        if (c.fault == Fault::NoPrinter) {
            route = std::make_unique<ServerOverride>(
                (sharedServerDir() / "no-such-server.sock").string());
        } else {
            server = std::make_unique<OwnServer>();
            ASSERT_TRUE(server->running());
            route = std::make_unique<ServerOverride>(server->socket());
        }
        Station station;
        CountingPrinter& printer = station.counting();
        QTemporaryDir files;
        const fs::path plainFile = fs::path(files.path().toStdString()) / "plain-file";

        switch (c.fault) {
            case Fault::ServerNotRunning:
                server->stop();
                break;
            case Fault::QueueRejecting:
                server->script("reject");
                break;
            case Fault::QueueDisabled:
                server->script("disable");
                break;
            case Fault::ServerStopsMidCommand:
                printer.after(1, [&] { server->stop(); });
                break;
            case Fault::FileNotWritable:
                // A path through a plain file: not even root can create it.
                std::ofstream(plainFile) << "x";
                station.setup.choice = [&](QPrinter& p) {
                    p.setOutputFileName(QString::fromStdString((plainFile / "sheet.pdf").string()));
                };
                station.click("BitBtn8");
                break;
            case Fault::NoPrinter:
                break;
        }

        const auto expectPress = [&](const PressOutcome& expected, int beganBefore,
                                     int acceptedBefore, std::size_t reportsBefore) {
            if (expected.begun >= 0) {
                EXPECT_EQ(printer.begun - beganBefore, expected.begun);
            } else {
                EXPECT_GT(printer.begun - beganBefore, expected.accepted) << "the failing sheet began";
            }
            EXPECT_EQ(printer.accepted - acceptedBefore, expected.accepted);
            ASSERT_EQ(station.errors.texts.size() - reportsBefore, expected.reported ? 1u : 0u);
            if (expected.reported) {
                const QString& text = station.errors.texts.back();
                EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.reportStart)))
                    << text.toStdString();
                if (c.fault == Fault::NoPrinter) {
                    EXPECT_EQ(text, kNoDefaultPrinter);
                }
                if (c.fault == Fault::FileNotWritable) {
                    EXPECT_TRUE(text.contains(QLatin1String("plain-file/sheet.pdf")))
                        << text.toStdString();
                }
            }
        };
        const Worksheets& worksheets = station.worksheets();

        station.press("BitBtn31", "3");
        expectPress(c.worksheet, 0, 0, 0);
        EXPECT_EQ(worksheets.problems().count(), 120);
        EXPECT_EQ(worksheets.settings().rows, 10);
        EXPECT_EQ(worksheets.settings().columns, 2);
        EXPECT_EQ(station.sheetCountBox()->text(), "3");

        if (c.fault == Fault::ServerStopsMidCommand) {
            server->resume();
            printer.after(1, [&] { server->stop(); });
        }
        const int begunBeforeMixed = printer.begun;
        const int acceptedBeforeMixed = printer.accepted;
        const std::size_t reportsBeforeMixed = station.errors.texts.size();
        station.press("BitBtn27", "2");
        expectPress(c.mixed, begunBeforeMixed, acceptedBeforeMixed, reportsBeforeMixed);
        const int begunAfterMixed = printer.begun;
        EXPECT_EQ(worksheets.problems().count(), 45);
        EXPECT_EQ(worksheets.settings().rows, 15);
        EXPECT_EQ(worksheets.settings().columns, 3);
        EXPECT_EQ(station.sheetCountBox()->text(), "1");
        EXPECT_EQ(worksheets.settings().mixSizeIndex, 1);

        // The window takes the next press; it appends and prints nothing.
        // Without a printer even that press fails at the page size, which
        // is read before the sheet count.
        const std::size_t reportsBeforeLast = station.errors.texts.size();
        station.press("BitBtn31", "0");
        EXPECT_EQ(worksheets.problems().count(), 165);
        EXPECT_EQ(printer.begun, begunAfterMixed) << "a press of 0 sheets begins none";
        const std::size_t lastReports = station.errors.texts.size() - reportsBeforeLast;
        if (c.fault == Fault::NoPrinter) {
            ASSERT_EQ(lastReports, 1u);
            EXPECT_EQ(station.errors.texts.back(), kNoDefaultPrinter);
        } else {
            EXPECT_EQ(lastReports, 0u);
        }

        // Every job the server holds against every sheet believed printed.
        int held = 0;
        if (c.fault == Fault::QueueDisabled) {
            EXPECT_TRUE(savedJobFiles(server->dir()).empty());
            held = jobCountOf({}, QStringLiteral("not-completed"), server->socket());
            server->script("enable");
        }
        if (server && !server->running()) {
            server->resume();
        }
        if (server) {
            for (const int job : printer.jobIds) {
                EXPECT_TRUE(waitForJob(server->dir(), job, 10s));
            }
            EXPECT_EQ(server->heldJobs(), printer.accepted);
            if (c.fault != Fault::QueueDisabled) {
                held = server->heldJobs();
            }
        }
        if (c.fault == Fault::FileNotWritable) {
            EXPECT_TRUE(fs::is_regular_file(plainFile));
            // Whatever the printing wrote beside the plain file.
            const fs::directory_iterator written(files.path().toStdString());
            held += static_cast<int>(std::distance(begin(written), end(written))) - 1;
        }
        EXPECT_EQ(held - printer.accepted, 0);
        std::printf(
            "fault %-30s presses 3  sheets believed printed %d  jobs held %d  "
            "difference %d\n",
            c.name, printer.accepted, held, held - printer.accepted);
    }
}


using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A print server that misbehaves, as the printer meets it through CUPS_SERVER.
struct Misbehaving {
    const char* name;
    std::function<std::string(OwnServer&)> make;  // the address of the fault
};

TEST_F(PrintFaultsTest, TheWindowAndThePrinterSettingsNeverWaitOnTheServer) {
    std::unique_ptr<SilentServer> silent;
    std::unique_ptr<FullBacklog> backlog;
    std::unique_ptr<StoppedProcess> stopped;
    const Misbehaving faults[] = {
        {"accepts and never answers",
         [&](OwnServer&) { return (silent = std::make_unique<SilentServer>())->address(); }},
        {"connecting never completes",
         [&](OwnServer&) { return (backlog = std::make_unique<FullBacklog>())->address(); }},
        {"its process stopped",
         [&](OwnServer& server) {
             stopped = std::make_unique<StoppedProcess>(serverPid(server.dir()));
             return server.socket();
         }},
        {"not running", [&](OwnServer&) { return refusingAddress(); }},
    };
    for (const Misbehaving& fault : faults) {
        SCOPED_TRACE(fault.name);
        OwnServer server;
        const ServerOverride route(fault.make(server));
        if (backlog && !backlog->blocks()) {
            GTEST_SKIP() << "this kernel answers a full backlog";
        }

        const auto start = SteadyClock::now();
        Station station(false);
        const double shown = secondsSince(start);
        EXPECT_LT(shown, 1.0) << "the window waited on the print server";

        // The settings dialog lists printers through the print server.
        double listed = -1;
        station.setup.choice = [&](QPrinter&) {
            static_cast<void>(QPrinterInfo::availablePrinterNames());
            listed = secondsSince(start);
        };
        const auto pressed = SteadyClock::now();
        station.click("BitBtn8");
        const double opened = secondsSince(pressed);
        EXPECT_GE(listed, 0.0) << "the settings did not open";
        EXPECT_LT(opened, 2.0) << "the printer settings waited on the print server";
        EXPECT_TRUE(station.errors.texts.empty());
        std::printf("start-up, server %-26s window %.2f s  printer settings %.2f s\n", fault.name,
                    shown, opened);
        stopped.reset();
        silent.reset();
        backlog.reset();
    }
}

TEST_F(PrintFaultsTest, EveryWaitOnTheServerEndsWithinItsBoundNamingWhatDidNotAnswer) {
    struct Row {
        const char* name;
        double bound;  // seconds the printer may wait before it gives up
    };
    // Bounds: connecting 5 s, a request without progress 15 s; the slack
    // covers the run around the wait, and a sanitizer build.
    constexpr double kSlack = 4.0;
    const Row rows[] = {
        {"accepts and never answers", 15},
        {"connecting never completes", 5},
        {"hangs in the middle of a document", 15},
        {"its process stopped in the middle of a run", 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OwnServer server;
        std::unique_ptr<SilentServer> silent;
        std::unique_ptr<FullBacklog> backlog;
        std::unique_ptr<StallingForwarder> forwarder;
        std::unique_ptr<StoppedProcess> stopped;
        std::string address = server.socket();
        const std::string_view name = row.name;
        if (name == "accepts and never answers") {
            silent = std::make_unique<SilentServer>();
            address = silent->address();
        } else if (name == "connecting never completes") {
            backlog = std::make_unique<FullBacklog>();
            if (!backlog->blocks()) GTEST_SKIP() << "this kernel answers a full backlog";
            address = backlog->address();
        } else if (name == "hangs in the middle of a document") {
            forwarder = std::make_unique<StallingForwarder>(server.socket());
            address = forwarder->socket();
        }
        const ServerOverride route(address);
        Station station;
        CountingPrinter& printer = station.counting();
        const char* button = "BitBtn31";
        const char* sheets = "3";
        SteadyClock::time_point faultAt{};
        if (forwarder) {
            // The first sheet goes through whole; the second hangs half sent.
            forwarder->stallAfter(forwarder->forwarded() + 24000);
        } else if (name == "its process stopped in the middle of a run") {
            button = "BitBtn25";  // mixed "20", a sheet assembled afresh each time
            sheets = "50";
            printer.after(3, [&] {
                stopped = std::make_unique<StoppedProcess>(serverPid(server.dir()));
                faultAt = SteadyClock::now();
            });
        }
        const auto start = SteadyClock::now();
        station.press(button, sheets);
        const double waited = secondsSince(faultAt == SteadyClock::time_point{} ? start : faultAt);

        ASSERT_EQ(station.errors.texts.size(), 1u);
        const QString& text = station.errors.texts.back();
        EXPECT_TRUE(text.contains(QStringLiteral("が応答しません"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(address))) << text.toStdString();
        EXPECT_LT(waited, row.bound + kSlack);
        stopped.reset();
        forwarder.reset();
        int held = 0;
        if (!silent && !backlog) {
            for (const int job : printer.jobIds) EXPECT_TRUE(waitForJob(server.dir(), job, 10s));
            held = server.heldJobs();
        }
        // Nothing counted as printed is missing. A sheet whose document went
        // out whole before the server stopped answering may still print,
        // and then the report says so.
        const int lost = printer.accepted - held;
        const int warned = held - printer.accepted;
        EXPECT_EQ(lost > 0 ? lost : 0, 0) << "jobs lost";
        EXPECT_LE(warned, text.contains(QStringLiteral("あとで印刷されることがあります")) ? 1 : 0)
            << "a sheet printed that the report called not printed";
        std::printf("server %-44s error after %5.2f s  sheets printed %2d  jobs held %2d  lost %d\n",
                    row.name, waited, printer.accepted, held, lost > 0 ? lost : 0);
        std::printf("    %s\n", text.toStdString().c_str());
    }
}

TEST_F(PrintFaultsTest, CancelAndClosingStopARunAndLoseNoSheet) {
    enum class Stop { Escape, CloseWindow, CancelButtonDuringAHang };
    const std::pair<const char*, Stop> rows[] = {
        {"Escape at sheet 20 of 50", Stop::Escape},
        {"window closed at sheet 20 of 50", Stop::CloseWindow},
        {"キャンセル while the server does not answer", Stop::CancelButtonDuringAHang},
    };
    for (const auto& [name, stop] : rows) {
        SCOPED_TRACE(name);
        OwnServer server;
        std::unique_ptr<SilentServer> silent;
        if (stop == Stop::CancelButtonDuringAHang) silent = std::make_unique<SilentServer>();
        const ServerOverride route(silent ? silent->address() : server.socket());
        Station station;
        CountingPrinter& printer = station.counting();
        MainWindow& window = station.window();
        SteadyClock::time_point stoppedAt{};
        if (stop == Stop::CancelButtonDuringAHang) {
            QTimer::singleShot(1500, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                ASSERT_NE(modal, nullptr) << "no progress dialog during the wait";
                auto* cancel = modal->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
                stoppedAt = SteadyClock::now();
                QTest::mouseClick(cancel, Qt::LeftButton);
            });
        } else {
            printer.after(20, [&, stop = stop] {
                QMetaObject::invokeMethod(
                    &window,
                    [&, stop] {
                        stoppedAt = SteadyClock::now();
                        if (stop == Stop::Escape) {
                            QTest::keyClick(&window, Qt::Key_Escape);
                        } else {
                            window.close();
                        }
                    },
                    Qt::BlockingQueuedConnection);
            });
        }
        station.press("BitBtn25", "50");
        const double toStop = secondsSince(stoppedAt);

        EXPECT_TRUE(station.errors.texts.empty()) << "a stopped run is no error";
        EXPECT_LT(toStop, 1.5) << "cancel waits at most one bounded poll";
        EXPECT_EQ(window.isVisible(), stop != Stop::CloseWindow);
        int held = 0;
        if (!silent) {
            EXPECT_EQ(printer.accepted, 20) << "no sheet starts after the stop";
            for (const int job : printer.jobIds) EXPECT_TRUE(waitForJob(server.dir(), job, 10s));
            held = server.heldJobs();
        }
        EXPECT_EQ(held, printer.accepted);
        std::printf("%-44s stopped after %.2f s  sheets printed %2d  jobs held %2d  lost %d\n", name,
                    toStop, printer.accepted, held, held - printer.accepted);
    }
}

}  // namespace
}  // namespace horomi
