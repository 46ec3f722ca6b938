// The print server session against a private server and against servers
// that misbehave: every failure must end within its bound with the right
// cause, and every job the session reported as accepted must be on the
// server, with nothing half-sent left behind.

#include "platform/cups_spooler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/testing/loopback_faults.h"
#include "platform/testing/private_cups.h"
#include "printing/error.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Short bounds, so that the table runs in seconds; one row of each kind
// runs with the real ones.
constexpr Timeouts kShort{1s, 2s, 100ms};
// How much later than its bound a failure may come.
constexpr milliseconds kSlack = 5s;

// A document the raw queue keeps as it is: a PDF header, `size` bytes in all.
std::vector<std::byte> documentOf(std::size_t size) {
    // The length follows `size` in steps of whole padding lines, so arithmetic on a document uses
    // its size() and not the number asked for. A request too small for padding still gives the
    // header and the %%EOF line.
    std::string text = "%PDF-1.4\n";
    // Written as an addition because the sizes are unsigned: `size - 80` would wrap to a huge
    // number for a small `size` and the loop would run on.
    while (text.size() + 80 < size) {
        text += "% horomi test padding ......................................................\n";
    }
    text += "%%EOF\n";
    std::vector<std::byte> bytes(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

// A file that can't be opened gives an empty vector instead of an exception, so a missing job file
// shows up as a failed comparison with its document.
std::vector<std::byte> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

// Measured on the steady clock, so an adjustment of the system time during a wait can't push a
// result outside its bounds.
double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// One server of the suite's own, so that every job it holds can be counted.
class CupsSessionTest : public ::testing::Test {
protected:
    // The tests share this server, and its jobs and settings carry over from one test to the next.
    // A test that changes how it behaves must put that back before it ends.
    static void SetUpTestSuite() { s_server = std::make_unique<OwnServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    static OwnServer& server() { return *s_server; }

    // Jobs lost: accepted ids whose document the server did not keep. Also
    // waits until the server has nothing unfinished, which a job left
    // without its document would be.
    static int lostJobs(const std::vector<int>& accepted) {
        // Call this once the session is gone and any stalled forwarder has been destroyed, since a
        // transfer still held open could keep a job unfinished. Each id gets its own wait of up to
        // 10 s, so twenty missing documents would take 200 s.
        int lost = 0;
        for (int id : accepted) {
            if (!waitForFile(jobFile(server().dir(), id), 10s)) {
                ++lost;
            }
        }
        // A fresh deadline, set after the file waits, so slow documents don't use up the time
        // allowed for the queue to drain.
        const auto end = SteadyClock::now() + 10s;
        while (jobCountOf({}, QStringLiteral("not-completed"), server().socket()) > 0 &&
               SteadyClock::now() < end) {
            std::this_thread::sleep_for(50ms);
        }
        // Asks the server again, because the loop also ends when its time runs out; only this
        // check turns that case into a failure.
        EXPECT_EQ(jobCountOf({}, QStringLiteral("not-completed"), server().socket()), 0)
            << "a job was left unfinished on the server";
        return lost;
    }

    // Null except between SetUpTestSuite and TearDownTestSuite, so server() may be called only
    // from within the suite.
    static inline std::unique_ptr<OwnServer> s_server;
};

enum class Fault {
    SilentServer,      // accepts and never answers, before the job
    StallInDocument,   // stops reading in the middle of a document
    FullBacklog,       // connection never answered
    StoppedServer,     // server process stopped mid-run
    NoServer,          // socket missing
    RefusedPort,       // nothing listens
    MissingQueue,
    RejectingQueue,
};

struct FaultRow {
    // Labels the row in failure traces and in the printed summary.
    const char* name;
    Fault fault;
    Timeouts timeouts;
    milliseconds bound;  // the bound that must end the wait; 0 when none applies
    std::vector<std::string> causes;  // parts of the message
};

TEST_F(CupsSessionTest, EveryFaultEndsWithinItsBoundWithItsCauseAndLosesNoJob) {
    // The rows with real bounds also expect the seconds as text, 15秒 and 5秒, so a change to
    // kRunTimeouts means changing these strings too.
    const std::vector<FaultRow> rows{
        {"server accepts and never answers", Fault::SilentServer, kShort, kShort.request,
         {"印刷サーバ「127.0.0.1:", "」が応答しません", "問い合わせ"}},
        {"server accepts and never answers, real bounds", Fault::SilentServer, kRunTimeouts,
         kRunTimeouts.request, {"が応答しません", "15秒"}},
        {"server hangs in the middle of a document", Fault::StallInDocument, kShort, kShort.request,
         {"印刷サーバ「", "」が応答しません", "印刷データの送信"}},
        {"connection never answered", Fault::FullBacklog, kShort, kShort.connect,
         {"印刷サーバ「127.0.0.1:", "」が応答しません", "接続できません"}},
        {"connection never answered, real bounds", Fault::FullBacklog, kRunTimeouts,
         kRunTimeouts.connect, {"が応答しません", "5秒待っても接続できません"}},
        {"server process stopped mid-run", Fault::StoppedServer, kShort, kShort.request,
         {"」が応答しません", "印刷データの送信"}},
        {"server not running", Fault::NoServer, kShort, 0ms,
         {"に接続できません（ソケットがありません）"}},
        {"connection refused", Fault::RefusedPort, kShort, 0ms,
         {"印刷サーバ「127.0.0.1:", "」に接続できません"}},
        {"queue missing", Fault::MissingQueue, kShort, 0ms,
         {"プリンタ「horomi-nowhere」が見つかりません"}},
        {"queue rejecting", Fault::RejectingQueue, kShort, 0ms,
         {"プリンタ「horomi-test」は印刷ジョブを受け付けていません"}},
    };
    const std::vector<std::byte> small = documentOf(4 * 1024);
    // Larger than what the sockets buffer, so that writing itself stalls.
    const std::vector<std::byte> large = documentOf(2 * 1024 * 1024);
    // Stays false throughout, so a wait here can end only through its time limit or an error.
    const std::atomic<bool> cancel{false};

    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Optionals, so that a row starts only the helper it needs. They are declared outside the
        // session's scope because the helper has to outlive the session that talks to it.
        std::optional<SilentServer> silent;
        std::optional<FullBacklog> backlog;
        std::optional<StallingForwarder> forwarder;
        std::optional<StoppedProcess> stopped;
        std::string address = server().socket();
        std::string queue = "horomi-test";
        std::vector<std::byte> document = small;
        switch (row.fault) {
        case Fault::SilentServer:
            address = silent.emplace().address();
            break;
        case Fault::FullBacklog:
            address = backlog.emplace().address();
            // A failed assertion leaves the whole test, so the remaining rows don't run either.
            ASSERT_TRUE(backlog->blocks()) << "the kernel answered a connection to a full backlog";
            break;
        case Fault::StallInDocument:
            address = forwarder.emplace(server().socket()).socket();
            document = large;
            break;
        case Fault::NoServer:
            address = (server().dir() / "nowhere" / "cups.sock").string();
            break;
        case Fault::RefusedPort:
            address = refusingAddress();
            break;
        case Fault::MissingQueue:
            queue = "horomi-nowhere";
            break;
        case Fault::RejectingQueue:
            server().script("reject");
            break;
        case Fault::StoppedServer:
            break;
        }
        // Built once the row's address is settled and before the session, which has to find the
        // override in place.
        ServerOverride override(address);

        std::vector<int> accepted;
        double spent = 0;
        std::string message;
        {
            CupsSession session(queue, cancel, row.timeouts);
            const bool midRun =
                row.fault == Fault::StallInDocument || row.fault == Fault::StoppedServer;
            // Two jobs go through first, so the fault strikes a session that is already working.
            // They lie outside the try block: an error here fails the test instead of passing for
            // the expected one.
            if (midRun) {
                for (int i = 0; i < 2; ++i) {
                    accepted.push_back(session.submit(document));
                }
            }
            if (forwarder) {
                // The limit is a running total, so what has already passed is added. With a
                // document of about 2 MiB, the stall comes roughly 1 MiB into the third job.
                forwarder->stallAfter(forwarder->forwarded() + document.size() / 2);
            }
            if (row.fault == Fault::StoppedServer) {
                stopped.emplace(serverPid(server().dir()));
                // Without this check, a server that was still running would simply accept the job,
                // and the row would test nothing.
                ASSERT_TRUE(stopped->stopped());
            }
            const auto start = SteadyClock::now();
            try {
                // The id is recorded only if submit() returns. A job accepted against expectation
                // is therefore still looked for on the server, besides failing the test.
                accepted.push_back(session.submit(document));
                ADD_FAILURE() << "the job was accepted";
            } catch (const Error& error) {
                message = error.what();
            }
            spent = secondsSince(start);
            // The server comes back: the same session goes on with a new
            // connection.
            if (stopped) {
                stopped->resume();
                // Also outside the try block, so a session that can't recover fails the test. This
                // row ends with three accepted ids, the stalled document with two, and the others
                // with none.
                accepted.push_back(session.submit(document));
            }
        }
        // Destroyed after the session and before lostJobs(), so the half-sent transfer is no
        // longer held open while the server's unfinished jobs are counted.
        forwarder.reset();
        if (row.fault == Fault::RejectingQueue) {
            // The server is shared, so a queue left rejecting would break the tests that follow.
            server().script("accept");
        }

        for (const std::string& cause : row.causes) {
            EXPECT_NE(message.find(cause), std::string::npos) << message;
        }
        const double bound = std::chrono::duration<double>(row.bound).count();
        // The lower limit catches a failure that comes too early, for some reason other than the
        // timeout. A bound of 2 s accepts 1.8 s up to just under 7 s; a bound of 0 accepts
        // anything under 5 s.
        EXPECT_GE(spent, bound * 0.9) << message;
        EXPECT_LT(spent, bound + std::chrono::duration<double>(kSlack).count()) << message;
        const int lost = lostJobs(accepted);
        EXPECT_EQ(lost, 0);
        std::printf("[ fault    ] %-46s %6.2f s  accepted %zu  lost %d  %s\n", row.name, spent,
                    accepted.size(), lost, message.c_str());
    }
}

TEST_F(CupsSessionTest, CancelEndsAHungWaitPromptlyWithoutAnErrorOrHalfAJob) {
    enum class Hang { Answer, Connection, Document };
    struct CancelRow {
        const char* name;
        Hang hang;
    };
    const std::vector<CancelRow> rows{{"waiting for an answer", Hang::Answer},
                                      {"waiting for the connection", Hang::Connection},
                                      {"in the middle of a document", Hang::Document}};
    const std::vector<std::byte> document = documentOf(2 * 1024 * 1024);
    for (const CancelRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<SilentServer> silent;
        std::optional<FullBacklog> backlog;
        std::optional<StallingForwarder> forwarder;
        std::string address;
        switch (row.hang) {
        case Hang::Answer:
            address = silent.emplace().address();
            break;
        case Hang::Connection:
            address = backlog.emplace().address();
            break;
        case Hang::Document:
            address = forwarder.emplace(server().socket()).socket();
            break;
        }
        ServerOverride override(address);
        // New for each row, because the previous row left its flag set to true.
        std::atomic<bool> cancel{false};
        std::vector<int> accepted;
        double spent = 0;
        {
            // The real bounds are far longer than the 1.5 s allowed below, so a wait that ends in
            // time was ended by the flag and not by a timeout.
            CupsSession session("horomi-test", cancel, kRunTimeouts);
            if (forwarder) {
                // One complete job first, so that lostJobs() has a document to find after the
                // cancelled one.
                accepted.push_back(session.submit(document));
                forwarder->stallAfter(forwarder->forwarded() + document.size() / 2);
            }
            // Declared after the session and the flag, so it is joined before either of them is
            // destroyed.
            std::jthread user([&cancel] {
                std::this_thread::sleep_for(500ms);
                cancel = true;
            });
            const auto start = SteadyClock::now();
            EXPECT_THROW(session.submit(document), RunCancelled);
            spent = secondsSince(start);
        }
        forwarder.reset();
        // The flag is set at about 0.5 s, which leaves the session about one second to notice it.
        EXPECT_LT(spent, 1.5);
        const int lost = lostJobs(accepted);
        EXPECT_EQ(lost, 0);
        std::printf("[ cancel   ] %-46s %6.2f s after the wait began (cancel at 0.5 s), lost %d\n",
                    row.name, spent, lost);
    }
}

TEST_F(CupsSessionTest, ARunOfTwentyJobsUsesOneConnectionAndKeepsEveryDocument) {
    StallingForwarder counter(server().socket());  // never stalls: counts connections
    ServerOverride override(counter.socket());
    const std::atomic<bool> cancel{false};
    std::vector<int> accepted;
    std::vector<std::vector<std::byte>> documents;
    {
        CupsSession session("horomi-test", cancel);
        for (int i = 0; i < 20; ++i) {
            // The sizes asked for run from 2000 to 20943 bytes in steps of 997, more than a
            // padding line, so no two documents are alike and a swapped pair would fail the
            // comparison below.
            documents.push_back(documentOf(static_cast<std::size_t>(2000 + 997 * i)));
            accepted.push_back(session.submit(documents.back()));
        }
    }
    EXPECT_EQ(counter.connections(), 1);
    // A repeated id would pass lostJobs(), which would just find the same file twice, so
    // uniqueness is checked separately.
    EXPECT_EQ(std::set<int>(accepted.begin(), accepted.end()).size(), accepted.size());
    EXPECT_EQ(lostJobs(accepted), 0);
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        // Ids and documents were appended in the same pass, so equal indexes belong together.
        EXPECT_EQ(fileBytes(jobFile(server().dir(), accepted[i])), documents[i]) << "job " << i;
    }
}

TEST_F(CupsSessionTest, WindowQuestionsAreAnsweredOrGiveUpWithinTheirBounds) {
    {
        ServerOverride override(server().socket());
        EXPECT_TRUE(printServerAnswers(1s));
        EXPECT_EQ(defaultQueue(), std::optional<std::string>("horomi-test"));
    }
    SilentServer silent;
    ServerOverride override(silent.address());
    auto start = SteadyClock::now();
    // Silence is an ordinary answer here and gives false, whereas defaultQueue() below reports it
    // by throwing an Error.
    EXPECT_FALSE(printServerAnswers(500ms));
    EXPECT_LT(secondsSince(start), 1.0);
    start = SteadyClock::now();
    try {
        defaultQueue();
        ADD_FAILURE() << "a silent server named a default queue";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("が応答しません"), std::string::npos)
            << error.what();
    }
    // defaultQueue() is given no timeout by the caller, so the limit is written out here as 3 s
    // plus 1 s of slack.
    EXPECT_LT(secondsSince(start), 3.0 + 1.0);
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    // Created before the tests and alive until they have all run, since a Qt application object
    // has to exist before code that relies on it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
