// The window printing for real: buttons pressed as a user presses them, the
// real printer, and the private print server (scripts/private-cups.sh). Each
// fault of a press gets a server of its own, so that every job it holds can
// be counted against the sheets the program believes it printed; a full
// queue and a server that asks for a login are met in a run.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/sheets_delivered_note.h"
#include "app/tests/counting_printer.h"
#include "app/tests/print_station.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/pdf_job_printer.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/scripted_print_server.h"
#include "platform/testing/timing.h"
#include "printing/testing/case_names.h"
#include "printing/testing/pdf_reading.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const QString kNoDefaultPrinter = QStringLiteral("デフォルトプリンタが存在しません.");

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

// The row's world, made before its printer, as the program would find it at
// start: its own server, or a route to none.
struct FaultWorld {
    std::unique_ptr<OwnServer> server;
    std::unique_ptr<ServerOverride> route;
};

FaultWorld worldFor(Fault fault) {
    FaultWorld world;
    if (fault == Fault::NoPrinter) {
        world.route =
            std::make_unique<ServerOverride>((sharedServerDir() / "no-such-server.sock").string());
    } else {
        world.server = std::make_unique<OwnServer>();
        world.route = std::make_unique<ServerOverride>(world.server->socket());
    }
    return world;
}

// Puts the row's fault in place before its first press.
void applyFault(Fault fault, Station& station, OwnServer* server, const fs::path& plainFile) {
    switch (fault) {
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
            station.counting().after(1, [server] { server->stop(); });
            break;
        case Fault::FileNotWritable:
            // A path through a plain file: not even root can create it.
            std::ofstream(plainFile) << "x";
            station.setup.choice = [plainFile](QPrinter& p) {
                p.setOutputFileName(QString::fromStdString((plainFile / "sheet.pdf").string()));
            };
            station.click("BitBtn8");
            break;
        case Fault::NoPrinter:
            break;
    }
}

// What the printer and the error report had counted before a press.
struct Counts {
    int begun = 0;
    int accepted = 0;
    std::size_t reports = 0;
};

Counts countsOf(Station& station) {
    return {station.counting().begun, station.counting().accepted, station.errors.texts.size()};
}

// What one press of planned sheets did, against what the row expects of it.
void expectPress(const FaultCase& c, Station& station, const PressOutcome& expected, int planned,
                 const Counts& before) {
    const CountingPrinter& printer = station.counting();
    if (expected.begun >= 0) {
        EXPECT_EQ(printer.begun - before.begun, expected.begun);
    } else {
        EXPECT_GT(printer.begun - before.begun, expected.accepted) << "the failing sheet began";
    }
    EXPECT_EQ(printer.accepted - before.accepted, expected.accepted);
    ASSERT_EQ(station.errors.texts.size() - before.reports, expected.reported ? 1u : 0u);
    if (!expected.reported) {
        return;
    }
    const QString& text = station.errors.texts.back();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.reportStart))) << text.toStdString();
    if (c.fault == Fault::NoPrinter) {
        EXPECT_EQ(text, kNoDefaultPrinter);
    } else {
        // How far the press got, after the cause.
        const QString deliveredNote =
            sheetsDeliveredNote(planned, expected.accepted, 0,
                                c.fault == Fault::FileNotWritable ? SheetDestination::Files
                                                                  : SheetDestination::PrintServer);
        EXPECT_TRUE(text.endsWith(deliveredNote + u'.')) << text.toStdString();
    }
    if (c.fault == Fault::FileNotWritable) {
        EXPECT_TRUE(text.contains(QLatin1String("plain-file/sheet.pdf"))) << text.toStdString();
    }
}

// Every job the server (or the folder) holds against every sheet believed
// printed.
void expectHeldAsBelieved(const FaultCase& c, Station& station, OwnServer* server,
                          const QTemporaryDir& files, const fs::path& plainFile) {
    const CountingPrinter& printer = station.counting();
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

class PressFault : public PrintFaultsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PressFault, EndsTheCommandAndTheServerHoldsWhatTheProgramBelieves) {
    const FaultCase& c = GetParam();
    const FaultWorld world = worldFor(c.fault);
    OwnServer* server = world.server.get();
    ASSERT_TRUE(server == nullptr || server->running());
    Station station;
    CountingPrinter& printer = station.counting();
    QTemporaryDir files;
    const fs::path plainFile = fs::path(files.path().toStdString()) / "plain-file";
    applyFault(c.fault, station, server, plainFile);
    const Worksheets& worksheets = station.worksheets();

    station.press("BitBtn31", "3");
    expectPress(c, station, c.worksheet, 3, Counts{});
    EXPECT_EQ(worksheets.problems().count(), 120);
    EXPECT_EQ(worksheets.settings().rows, 10);
    EXPECT_EQ(worksheets.settings().columns, 2);
    EXPECT_EQ(station.sheetCountBox()->text(), "3");

    if (c.fault == Fault::ServerStopsMidCommand) {
        server->resume();
        printer.after(1, [server] { server->stop(); });
    }
    const Counts beforeMixed = countsOf(station);
    station.press("BitBtn27", "2");
    expectPress(c, station, c.mixed, 2, beforeMixed);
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
    expectHeldAsBelieved(c, station, server, files, plainFile);
}

INSTANTIATE_TEST_SUITE_P(, PressFault, ::testing::ValuesIn(kFaults), NamedByRow{});

// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() { unsetenv(m_name); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
};

// A server that holds at most 20 jobs, on a stopped queue that starts again
// after a few seconds: a press of 30 sheets waits for room and then goes on,
// every sheet one job, and nothing is reported.
TEST_F(PrintFaultsTest, AFullQueueWaitsForRoomAndEverySheetArrives) {
    std::unique_ptr<OwnServer> made;
    {
        const ScopedEnvironment maxJobs("HOROMI_CUPS_MAX_JOBS", "20");
        made = std::make_unique<OwnServer>();
    }
    OwnServer& server = *made;
    ASSERT_TRUE(server.running());
    server.script("disable");
    const ServerOverride route(server.socket());
    Station station;
    CountingPrinter& printer = station.counting();

    QString waitingLabel;
    bool enabled = false;
    QTimer::singleShot(4000, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                waitingLabel = dialog->labelText();
            }
        }
        server.script("enable");
        enabled = true;
    });
    const auto start = SteadyClock::now();
    station.press("BitBtn25", "30");  // mixed "20", a sheet assembled afresh each time
    const double took = secondsSince(start);
    if (!enabled) {
        server.script("enable");  // the press ended early: let the jobs go to be counted
    }

    EXPECT_TRUE(station.errors.texts.empty()) << station.errors.texts.front().toStdString();
    EXPECT_TRUE(waitingLabel.startsWith(QStringLiteral("プリンタの順番待ち（")))
        << waitingLabel.toStdString();
    EXPECT_EQ(printer.accepted, 30);
    for (const int job : printer.jobIds) EXPECT_TRUE(waitForJob(server.dir(), job, 20s));
    EXPECT_EQ(server.heldJobs(), 30);
    std::printf("full queue of 20, 30 sheets: %.2f s  sheets printed %d  jobs held %d\n", took,
                printer.accepted, server.heldJobs());
}

// Answers the login dialog as a person would, from a list of answers, and
// keeps what the server's questions said.
class ScriptedLogins final : public LoginPrompt {
public:
    std::optional<Login> ask(QWidget*, const LoginQuestion& question) override {
        questions.push_back(question);
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<Login> answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void withdraw() override {}

    std::vector<std::optional<Login>> answers;
    std::vector<LoginQuestion> questions;
};

// A server that wants a login: the window asks the person through its own
// dialog, asks again after a wrong password, and a declined login stops the
// press saying that the server asked for one. No sheet is lost either way.
TEST_F(PrintFaultsTest, AServerThatAsksForALoginGetsOneFromThePerson) {
    struct Case {
        const char* what;
        std::vector<std::optional<Login>> answers;
        std::size_t asked;
        int accepted;
        const char* reportContains;  // none: no report
    };
    const Login right{"teacher", "chalk"};
    const Login wrong{"teacher", "cheese"};
    const Case cases[] = {
        {"the right password", {right}, 1, 2, nullptr},
        {"a wrong password, then the right one", {wrong, right}, 2, 2, nullptr},
        {"declined", {std::nullopt}, 1, 0, "ログイン"},
        {"wrong three times", {wrong, wrong, wrong}, 3, 0, "ログイン"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServerSetup setup;
        setup.mode = ScriptedMode::BasicLogin;
        ScriptedPrintServer scripted(setup);
        const ServerOverride route(scripted.address());
        Station station;
        ScriptedLogins logins;
        logins.answers = c.answers;
        station.window().setLoginPrompt(logins);
        station.press("BitBtn25", "2");

        EXPECT_EQ(logins.questions.size(), c.asked);
        for (std::size_t i = 0; i < logins.questions.size(); ++i) {
            EXPECT_EQ(logins.questions[i].attempt, static_cast<int>(i) + 1);
            EXPECT_NE(logins.questions[i].server.find("127.0.0.1"), std::string::npos)
                << logins.questions[i].server;
        }
        EXPECT_EQ(station.counting().accepted, c.accepted);
        EXPECT_EQ(scripted.jobsAccepted(), c.accepted)
            << "the server holds what the window counted";
        if (c.reportContains == nullptr) {
            EXPECT_TRUE(station.errors.texts.empty()) << station.errors.texts.front().toStdString();
        } else {
            ASSERT_EQ(station.errors.texts.size(), 1u);
            const QString& text = station.errors.texts.front();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.reportContains))) << text.toStdString();
            for (const Login& given : {right, wrong}) {
                EXPECT_FALSE(text.contains(QString::fromStdString(given.password)))
                    << "a password never shows";
            }
        }
    }
}

}  // namespace
}  // namespace horomi
