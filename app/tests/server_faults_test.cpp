// The window and a print server that does not answer, or answers part of
// what it is asked: at start, during a run, on cancel and when the window is
// closed, every wait ends within its bound and no sheet is lost.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

#include "app/main_window.h"
#include "app/printer_setup.h"
#include "app/sheet_count_box.h"
#include "app/tests/counting_printer.h"
#include "app/tests/print_station.h"
#include "app/tests/recording_error_report.h"
#include "app/tests/window_parts.h"
#include "platform/pdf_job_printer.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/timing.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

}  // namespace
}  // namespace horomi
