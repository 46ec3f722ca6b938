// The window printing for real: buttons pressed as a user presses them, the
// real printer, and the private print server (scripts/private-cups.sh). Each
// fault gets a server of its own, so that every job it holds can be counted
// against the sheets the program believes it printed.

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
#include <thread>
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
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/sheets_delivered_note.h"
#include "app/tests/counting_printer.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/qt_printer.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/scripted_print_server.h"
#include "platform/testing/timing.h"
#include "printing/forwarding_printer.h"
#include "printing/pdf_pictures.h"
#include "printing/testing/case_names.h"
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
class Station : private WindowParts {
public:
    // awaitPrinter: let the printer finish looking around first, as it has
    // by the time a user presses a button; else the window is made at once.
    explicit Station(bool awaitPrinter = true) : m_printer(pictures), m_counting(m_printer) {
        if (awaitPrinter) {
            m_printer.awaitStartup();
        }
        m_form = std::make_unique<MainWindow>(random, pictures, m_counting, setup, errors);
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

using SteadyClock = std::chrono::steady_clock;

// A print server on a unix socket that answers the question for its default
// queue and leaves every other request unanswered, the list of printers
// among them: a server that answers part of what the printer settings ask.
// A connection left unanswered is closed after kStallLimit, so that a client
// without a bound of its own fails instead of waiting for ever.
class DefaultOnlyServer {
public:
    DefaultOnlyServer() {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath();
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool listening =
            m_listener >= 0 &&
            bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_listener, kMaxConnections) == 0;
        EXPECT_TRUE(listening) << path;
        m_thread = std::thread([this] { run(); });
    }
    ~DefaultOnlyServer() {
        m_wakeup.wake();
        m_thread.join();
        for (const Client& client : m_clients) close(client.fd);
        if (m_listener >= 0) close(m_listener);
    }
    DefaultOnlyServer(const DefaultOnlyServer&) = delete;
    DefaultOnlyServer& operator=(const DefaultOnlyServer&) = delete;

    std::string socketPath() const {
        return m_dir.filePath(QStringLiteral("s.sock")).toStdString();
    }

private:
    static constexpr int kMaxConnections = 32;
    static constexpr std::uint16_t kGetDefault = 0x4001;  // CUPS-Get-Default
    static constexpr std::chrono::seconds kStallLimit{10};

    struct Client {
        int fd;
        std::string pending;
        bool stalled = false;
        bool continued = false;  // the request under way was told to go on
        std::chrono::steady_clock::time_point stalledAt{};
    };

    void run() {
        for (;;) {
            std::vector<pollfd> fds{{m_wakeup.fd(), POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const Client& client : m_clients) fds.push_back({client.fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 200) < 0 || fds[0].revents != 0) return;
            if ((fds[1].revents & POLLIN) != 0 && m_clients.size() < kMaxConnections) {
                const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) m_clients.push_back({fd, {}});
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                Client& client = m_clients[i - 2];
                char buffer[4096];
                const ssize_t n = read(client.fd, buffer, sizeof buffer);
                if (n > 0 && !client.stalled) {
                    client.pending.append(buffer, static_cast<std::size_t>(n));
                    serve(client);
                }
            }
            // A client that would wait for ever fails a test rather than hang it.
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(m_clients, [now](const Client& client) {
                const bool expired = client.stalled && now - client.stalledAt > kStallLimit;
                if (expired) close(client.fd);
                return expired;
            });
        }
    }

    // Answers each whole request that asks for the default queue; from the
    // first other request on, the connection hears nothing more.
    void serve(Client& client) {
        for (;;) {
            const std::size_t end = client.pending.find("\r\n\r\n");
            if (end == std::string::npos) return;
            const QByteArray head =
                QByteArray::fromStdString(client.pending.substr(0, end)).toLower();
            if (head.contains("expect: 100-continue") && !client.continued) {
                send(client.fd, "HTTP/1.1 100 Continue\r\n\r\n");
                client.continued = true;
            }
            const qsizetype at = head.indexOf("content-length:");
            const std::size_t length =
                at < 0 ? 0
                       : static_cast<std::size_t>(
                             head.mid(at + 15).split('\r').first().trimmed().toLongLong());
            if (client.pending.size() < end + 4 + length) return;
            const std::string body = client.pending.substr(end + 4, length);
            client.pending.erase(0, end + 4 + length);
            client.continued = false;
            if (!head.startsWith("post") || body.size() < 8 || operationOf(body) != kGetDefault) {
                client.stalled = true;
                client.stalledAt = std::chrono::steady_clock::now();
                return;
            }
            const std::string answer = defaultAnswer(body.substr(4, 4));
            send(client.fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                std::to_string(answer.size()) + "\r\n\r\n" + answer);
        }
    }

    static std::uint16_t operationOf(const std::string& body) {
        return static_cast<std::uint16_t>((static_cast<unsigned char>(body[2]) << 8) |
                                          static_cast<unsigned char>(body[3]));
    }

    static void attribute(std::string& out, char tag, const std::string& name,
                          const std::string& value) {
        out += tag;
        const auto put16 = [&out](std::size_t n) {
            out += static_cast<char>((n >> 8) & 0xFF);
            out += static_cast<char>(n & 0xFF);
        };
        put16(name.size());
        out += name;
        put16(value.size());
        out += value;
    }

    // The IPP answer naming horomi-test as the default queue.
    static std::string defaultAnswer(const std::string& requestId) {
        std::string out{'\x02', '\x00', '\x00', '\x00'};
        out += requestId;
        out += '\x01';  // operation attributes
        attribute(out, '\x47', "attributes-charset", "utf-8");
        attribute(out, '\x48', "attributes-natural-language", "en");
        out += '\x04';  // printer attributes
        attribute(out, '\x42', "printer-name", "horomi-test");
        attribute(out, '\x45', "printer-uri-supported", "ipp://localhost/printers/horomi-test");
        out += '\x03';
        return out;
    }

    static void send(int fd, const std::string& data) {
        (void)!write(fd, data.data(), data.size());
    }

    QTemporaryDir m_dir;
    int m_listener = -1;
    std::vector<Client> m_clients;
    Wakeup m_wakeup;
    std::thread m_thread;
};

// How a print server misbehaves, as the printer meets it through CUPS_SERVER.
enum class ServerFault {
    AcceptsNeverAnswers,
    ConnectNeverCompletes,
    ProcessStopped,
    NotRunning,
    AnswersTheDefaultQueueOnly,
    HangsInTheMiddleOfADocument,      // from the second sheet on
    ProcessStoppedInTheMiddleOfARun,  // at the fourth sheet of a long run
};

const char* nameOf(ServerFault fault) {
    switch (fault) {
        case ServerFault::AcceptsNeverAnswers:
            return "AcceptsNeverAnswers";
        case ServerFault::ConnectNeverCompletes:
            return "ConnectNeverCompletes";
        case ServerFault::ProcessStopped:
            return "ProcessStopped";
        case ServerFault::NotRunning:
            return "NotRunning";
        case ServerFault::AnswersTheDefaultQueueOnly:
            return "AnswersTheDefaultQueueOnly";
        case ServerFault::HangsInTheMiddleOfADocument:
            return "HangsInTheMiddleOfADocument";
        case ServerFault::ProcessStoppedInTheMiddleOfARun:
            return "ProcessStoppedInTheMiddleOfARun";
    }
    return "?";
}

// A private server with one fault, made on this machine and gone with it.
// A fault that begins in the middle of a run is started by the test. A fault
// that stands in for the whole server starts no private server behind it.
class FaultyServer {
public:
    explicit FaultyServer(ServerFault fault) {
        switch (fault) {
            case ServerFault::AcceptsNeverAnswers:
                m_silent = std::make_unique<SilentServer>();
                m_address = m_silent->address();
                break;
            case ServerFault::ConnectNeverCompletes:
                m_backlog = std::make_unique<FullBacklog>();
                m_address = m_backlog->address();
                break;
            case ServerFault::ProcessStopped:
                startServer();
                stopProcess();
                break;
            case ServerFault::NotRunning:
                m_address = refusingAddress();
                break;
            case ServerFault::AnswersTheDefaultQueueOnly:
                m_partial = std::make_unique<DefaultOnlyServer>();
                m_address = m_partial->socketPath();
                break;
            case ServerFault::HangsInTheMiddleOfADocument:
                startServer();
                m_forwarder = std::make_unique<StallingForwarder>(m_server->socket());
                m_address = m_forwarder->socket();
                break;
            case ServerFault::ProcessStoppedInTheMiddleOfARun:
                startServer();
                break;
        }
    }

    const std::string& address() const { return m_address; }
    // Whether the fault stands as made: a full backlog that the kernel
    // answers anyway would test nothing.
    bool inPlace() const { return !m_backlog || m_backlog->blocks(); }
    // REQUIRES: holdsJobs()
    OwnServer& server() { return *m_server; }
    StallingForwarder* forwarder() { return m_forwarder.get(); }
    void stopProcess() { m_stopped = std::make_unique<StoppedProcess>(serverPid(m_server->dir())); }
    // Whether the jobs the program believes printed can be counted on the
    // private server behind the fault.
    bool holdsJobs() const { return m_server.has_value(); }
    // Lets the private server go on: a stopped process runs, a stalled
    // forwarder is gone.
    void release() {
        m_stopped.reset();
        m_forwarder.reset();
    }

private:
    void startServer() { m_address = m_server.emplace().socket(); }

    std::optional<OwnServer> m_server;
    std::string m_address;
    std::unique_ptr<SilentServer> m_silent;
    std::unique_ptr<FullBacklog> m_backlog;
    std::unique_ptr<DefaultOnlyServer> m_partial;
    std::unique_ptr<StallingForwarder> m_forwarder;
    std::unique_ptr<StoppedProcess> m_stopped;
};

class ServerFaultTest : public PrintFaultsTest,
                        public ::testing::WithParamInterface<ServerFault> {};

std::string faultName(const ::testing::TestParamInfo<ServerFault>& info) {
    return nameOf(info.param);
}

// From the start: the window shows at once, and the printer settings open
// within their bound, listing no printer, with a PDF file still to choose.
using ServerFaultAtStart = ServerFaultTest;

TEST_P(ServerFaultAtStart, TheWindowAndThePrinterSettingsNeverWaitOnTheServer) {
    FaultyServer faulty(GetParam());
    ASSERT_TRUE(faulty.inPlace()) << "the kernel answered a connection to a full backlog";
    const ServerOverride route(faulty.address());

    const auto start = SteadyClock::now();
    Station station(false);
    const double shown = secondsSince(start);
    EXPECT_LT(shown, 1.0 * kSlowdown) << "the window waited on the print server";

    // The settings dialog lists printers through the print server.
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("sheets.pdf"));
    double listed = -1;
    QStringList printers;
    station.setup.choice = [&](QPrinter& printer) {
        printers = QPrinterInfo::availablePrinterNames();
        listed = secondsSince(start);
        printer.setOutputFileName(file);
    };
    const auto pressed = SteadyClock::now();
    station.click("BitBtn8");
    const double opened = secondsSince(pressed);
    EXPECT_GE(listed, 0.0) << "the settings did not open";
    EXPECT_LT(opened, 2.0 * kSlowdown) << "the printer settings waited on the print server";
    EXPECT_TRUE(printers.isEmpty()) << printers.join(u' ').toStdString();

    station.press("BitBtn31", "1");
    EXPECT_TRUE(station.errors.texts.empty()) << station.errors.texts.front().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file)) << "the sheet did not go to the chosen file";
    std::printf("start-up, server %-26s window %.2f s  printer settings %.2f s\n",
                nameOf(GetParam()), shown, opened);
}

INSTANTIATE_TEST_SUITE_P(, ServerFaultAtStart,
                         ::testing::Values(ServerFault::AcceptsNeverAnswers,
                                           ServerFault::ConnectNeverCompletes,
                                           ServerFault::ProcessStopped, ServerFault::NotRunning),
                         faultName);
// The settings ask the server, before their dialog, only for its default queue
// so far: a server that answers that alone would freeze the window.
INSTANTIATE_TEST_SUITE_P(PartAnswered, ServerFaultAtStart,
                         ::testing::Values(ServerFault::AnswersTheDefaultQueueOnly), faultName);

// During a press: the run ends within its bound, naming the server that did
// not answer, and every sheet it believes printed is on the server.
using ServerFaultInARun = ServerFaultTest;

TEST_P(ServerFaultInARun, EveryWaitOnTheServerEndsWithinItsBoundNamingWhatDidNotAnswer) {
    // Bounds: connecting 5 s, a request without progress 15 s; the slack
    // covers the run around the wait, and a sanitizer build.
    constexpr double kSlack = 4.0;
    const ServerFault fault = GetParam();
    const double bound = fault == ServerFault::ConnectNeverCompletes ? 5 : 15;
    FaultyServer faulty(fault);
    ASSERT_TRUE(faulty.inPlace()) << "the kernel answered a connection to a full backlog";
    const ServerOverride route(faulty.address());
    Station station;
    CountingPrinter& printer = station.counting();
    const char* button = "BitBtn31";
    const char* sheets = "3";
    SteadyClock::time_point faultAt{};
    if (StallingForwarder* forwarder = faulty.forwarder()) {
        // The first sheet goes through whole; the second hangs half sent.
        forwarder->stallAfter(forwarder->forwarded() + 24000);
    } else if (fault == ServerFault::ProcessStoppedInTheMiddleOfARun) {
        button = "BitBtn25";  // mixed "20", a sheet assembled afresh each time
        sheets = "50";
        printer.after(3, [&] {
            faulty.stopProcess();
            faultAt = SteadyClock::now();
        });
    }
    const auto start = SteadyClock::now();
    station.press(button, sheets);
    const double waited = secondsSince(faultAt == SteadyClock::time_point{} ? start : faultAt);

    ASSERT_EQ(station.errors.texts.size(), 1u);
    const QString& text = station.errors.texts.back();
    EXPECT_TRUE(text.contains(QStringLiteral("が応答しません"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(faulty.address()))) << text.toStdString();
    EXPECT_LT(waited, bound + kSlack);
    faulty.release();
    int held = 0;
    if (faulty.holdsJobs()) {
        for (const int job : printer.jobIds)
            EXPECT_TRUE(waitForJob(faulty.server().dir(), job, 10s));
        held = faulty.server().heldJobs();
    }
    // Nothing counted as printed is missing. A sheet whose document went
    // out whole before the server stopped answering may still print, and
    // then the report says so.
    const int lost = printer.accepted - held;
    const int warned = held - printer.accepted;
    EXPECT_EQ(lost > 0 ? lost : 0, 0) << "jobs lost";
    EXPECT_LE(warned, text.contains(QStringLiteral("あとで印刷されることがあります")) ? 1 : 0)
        << "a sheet printed that the report called not printed";
    std::printf("server %-44s error after %5.2f s  sheets printed %2d  jobs held %2d  lost %d\n",
                nameOf(fault), waited, printer.accepted, held, lost > 0 ? lost : 0);
    std::printf("    %s\n", text.toStdString().c_str());
}

INSTANTIATE_TEST_SUITE_P(, ServerFaultInARun,
                         ::testing::Values(ServerFault::AcceptsNeverAnswers,
                                           ServerFault::ConnectNeverCompletes,
                                           ServerFault::HangsInTheMiddleOfADocument,
                                           ServerFault::ProcessStoppedInTheMiddleOfARun),
                         faultName);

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
        std::printf("%-44s stopped after %.2f s  sheets printed %2d  jobs held %2d  lost %d\n",
                    name, toStop, printer.accepted, held, held - printer.accepted);
    }
}

// Closing the window while a run waits on a server that does not answer: the
// run stops and the printer lets go of the server, as the program's end
// does, within a second.
using ServerFaultWhenClosing = ServerFaultTest;

TEST_P(ServerFaultWhenClosing, ClosingDuringARunEndsTheProgramWithinASecond) {
    FaultyServer faulty(GetParam());
    ASSERT_TRUE(faulty.inPlace()) << "the kernel answered a connection to a full backlog";
    const ServerOverride route(faulty.address());
    auto station = std::make_unique<Station>();
    if (StallingForwarder* forwarder = faulty.forwarder()) {
        forwarder->stallAfter(forwarder->forwarded() + 24000);
    }
    SteadyClock::time_point closedAt{};
    QTimer::singleShot(1500, [&] {
        closedAt = SteadyClock::now();
        station->window().close();
    });
    station->press("BitBtn25", "50");
    const double runEnded = secondsSince(closedAt);
    EXPECT_FALSE(station->window().isVisible());
    EXPECT_TRUE(station->errors.texts.empty()) << "a stopped run is no error";
    station.reset();
    const double gone = secondsSince(closedAt);
    EXPECT_LT(gone, 1.0 * kSlowdown) << "the run ended after " << runEnded << " s";
    std::printf("closed during a run, server %-30s run ended %.2f s  all gone %.2f s\n",
                nameOf(GetParam()), runEnded, gone);
}

// Closing the window while the printer settings wait for a server that does
// not answer: the window goes when the bounded question ends, without them.
using SilentServerWhenClosing = ServerFaultTest;

TEST_P(SilentServerWhenClosing, ClosingWhileThePrinterSettingsAskTheServerClosesWithoutThem) {
    FaultyServer faulty(GetParam());
    ASSERT_TRUE(faulty.inPlace()) << "the kernel answered a connection to a full backlog";
    const ServerOverride route(faulty.address());
    Station station;
    bool opened = false;
    station.setup.choice = [&](QPrinter&) { opened = true; };
    SteadyClock::time_point closedAt{};
    QTimer::singleShot(200, [&] {
        closedAt = SteadyClock::now();
        station.window().close();
    });
    station.click("BitBtn8");
    const double closed = secondsSince(closedAt);
    EXPECT_FALSE(opened) << "the settings opened after the window closed";
    EXPECT_FALSE(station.window().isVisible());
    // The window waits out the bounded question under way, no more.
    EXPECT_LT(closed, 1.0 * kSlowdown);
}

INSTANTIATE_TEST_SUITE_P(, SilentServerWhenClosing,
                         ::testing::Values(ServerFault::AcceptsNeverAnswers,
                                           ServerFault::ConnectNeverCompletes,
                                           ServerFault::ProcessStopped),
                         faultName);

INSTANTIATE_TEST_SUITE_P(, ServerFaultWhenClosing,
                         ::testing::Values(ServerFault::AcceptsNeverAnswers,
                                           ServerFault::ConnectNeverCompletes,
                                           ServerFault::HangsInTheMiddleOfADocument),
                         faultName);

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
