// The print server submitter against a private server and against servers
// that misbehave: every failure must end within its bound with the right
// cause, and every job the submitter reported as accepted must be on the
// server, with nothing half-sent left behind.

#include "platform/cups/job_submitter.h"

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

#include <signal.h>

#include <gtest/gtest.h>

#include "platform/cups/host_lookup.h"
#include "platform/cups/print_server_unreachable.h"
#include "platform/cups/questions.h"
#include "platform/testing/bounded_submitter.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/print_server_answers.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/scripted_print_server.h"
#include "platform/testing/timing.h"
#include "printing/error.h"
#include "printing/run_progress.h"
#include "printing/testing/case_names.h"
#include "printing/testing/local_names.h"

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
    std::string text = "%PDF-1.4\n";
    // Padding goes on in whole lines while more than 80 bytes are left, so the length comes out
    // near `size` and not exactly at it; tests that need the length take it from the result. A
    // size of 89 or less gets no padding: 9 bytes of header and 6 of end line, 15 in all.
    while (text.size() + 80 < size) {
        text += "% horomi test padding ......................................................\n";
    }
    text += "%%EOF\n";
    std::vector<std::byte> bytes(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

std::vector<std::byte> fileBytes(const fs::path& file) {
    // A file that cannot be opened gives an empty vector, which equals no document made by
    // documentOf, so a comparison then fails instead of throwing.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

// One server of the suite's own, so that every job it holds can be counted.
class CupsJobSubmitterTest : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite built on the fixture. The plain cases and
    // SubmitterFault therefore get a server each, one after the other, through the same s_server.
    static void SetUpTestSuite() { s_server = std::make_unique<OwnServer>(); }
    // Ends the server while main is still running; left to the static's own destruction, the
    // script that stops it would run after main has returned.
    static void TearDownTestSuite() { s_server.reset(); }

    static OwnServer& server() { return *s_server; }

    // Jobs lost: accepted ids whose document the server did not keep. Also
    // waits until the server has nothing unfinished, which a job left
    // without its document would be.
    static int lostJobs(const std::vector<int>& accepted) {
        int lost = 0;
        for (int id : accepted) {
            // The 10 s count for each id anew, so several lost jobs add up to a long wait before
            // the test reports them.
            if (!waitForFile(jobFile(server().dir(), id), 10s)) {
                ++lost;
            }
        }
        const auto end = SteadyClock::now() + 10s;
        // The empty queue name takes in all queues of the server, and the server is named
        // outright, so the count does not depend on which address a ServerOverride has set.
        while (jobCountOf({}, QStringLiteral("not-completed"), server().socket()) > 0 &&
               SteadyClock::now() < end) {
            std::this_thread::sleep_for(50ms);
        }
        // Asks once more after the loop, which may have ended by its deadline. The failure is
        // recorded apart from the return value: a half-sent job is no lost job, as its id was
        // never reported as accepted.
        EXPECT_EQ(jobCountOf({}, QStringLiteral("not-completed"), server().socket()), 0)
            << "a job was left unfinished on the server";
        return lost;
    }

    static inline std::unique_ptr<OwnServer> s_server;
};

// The faults strike at different moments. StallInDocument and StoppedServer come after two good
// jobs on an open connection; the others are in place before the submitter is made. RejectingQueue
// changes the suite's own server, so the test has to undo it before the next row.
enum class Fault {
    SilentServer,     // accepts and never answers, before the job
    StallInDocument,  // stops reading in the middle of a document
    FullBacklog,      // connection never answered
    StoppedServer,    // server process stopped mid-run
    NoServer,         // socket missing
    RefusedPort,      // nothing listens
    MissingQueue,
    RejectingQueue,
};

struct FaultRow {
    const char* name;
    Fault fault;
    Timeouts timeouts;
    milliseconds bound;               // the bound that must end the wait; 0 when none applies
    std::vector<std::string> causes;  // parts of the message
};

// The rows with real bounds look for the seconds in the message, 15 for an answer and 5 for a
// connection, so they have to change together with kRunTimeouts. A bound of 0 marks a failure that
// is known at once and needs no waiting.
const std::vector<FaultRow> kFaultRows{
    {"server accepts and never answers",
     Fault::SilentServer,
     kShort,
     kShort.request,
     {"印刷サーバ「127.0.0.1:", "」が応答しません", "問い合わせ"}},
    {"server accepts and never answers, real bounds",
     Fault::SilentServer,
     kRunTimeouts,
     kRunTimeouts.request,
     {"が応答しません", "15秒"}},
    {"server hangs in the middle of a document",
     Fault::StallInDocument,
     kShort,
     kShort.request,
     {"印刷サーバ「", "」が応答しません", "印刷データの送信"}},
    {"connection never answered",
     Fault::FullBacklog,
     kShort,
     kShort.connect,
     {"印刷サーバ「127.0.0.1:", "」が応答しません", "接続できません"}},
    {"connection never answered, real bounds",
     Fault::FullBacklog,
     kRunTimeouts,
     kRunTimeouts.connect,
     {"が応答しません", "5秒待っても接続できません"}},
    {"server process stopped mid-run",
     Fault::StoppedServer,
     kShort,
     kShort.request,
     {"」が応答しません", "印刷データの送信"}},
    {"server not running",
     Fault::NoServer,
     kShort,
     0ms,
     {"に接続できません（ソケットがありません）"}},
    {"connection refused",
     Fault::RefusedPort,
     kShort,
     0ms,
     {"印刷サーバ「127.0.0.1:", "」に接続できません"}},
    {"queue missing",
     Fault::MissingQueue,
     kShort,
     0ms,
     {"プリンタ「horomi-nowhere」が見つかりません"}},
    {"queue rejecting",
     Fault::RejectingQueue,
     kShort,
     0ms,
     {"プリンタ「horomi-test」は印刷ジョブを受け付けていません"}},
};

// A fault as a case makes it: the helpers that stand in for the server, and
// what the submitter is given.
struct FaultScene {
    std::optional<SilentServer> silent;
    std::optional<FullBacklog> backlog;
    std::optional<StallingForwarder> forwarder;
    // Continues the server's process when the scene goes, also when an assertion ends the test
    // early; a server left stopped would hang the rows after it.
    std::optional<StoppedProcess> stopped;
    std::string address;
    std::string queue = "horomi-test";
    std::vector<std::byte> document;
};

// How the submit under the fault ended.
struct FaultOutcome {
    // Ids that submit returned. The job that met the fault adds none, so what lostJobs looks for
    // is exactly what the submitter promised.
    std::vector<int> accepted;
    double spent = 0;  // in the submit that failed
    std::string message;
};

// Larger than what the sockets buffer, so that writing itself stalls.
constexpr std::size_t kLargeDocument = 2 * 1024 * 1024;

void makeFault(Fault fault, OwnServer& server, FaultScene& scene) {
    // The real server is the starting point. Missing queue, rejecting queue and stopped server
    // keep this address; the other faults replace it.
    scene.address = server.socket();
    switch (fault) {
        case Fault::SilentServer:
            scene.address = scene.silent.emplace().address();
            break;
        case Fault::FullBacklog:
            scene.address = scene.backlog.emplace().address();
            // If the kernel still completed connections, the submitter would end up waiting for an
            // answer and the row would test the wrong bound.
            ASSERT_TRUE(scene.backlog->blocks())
                << "the kernel answered a connection to a full backlog";
            break;
        case Fault::StallInDocument:
            // The forwarder passes everything on for now. Its limit is set in submitUnderFault,
            // once the first two jobs are through.
            scene.address = scene.forwarder.emplace(server.socket()).socket();
            scene.document = documentOf(kLargeDocument);
            break;
        case Fault::NoServer:
            // The folder "nowhere" is not created, so there is no socket to connect to.
            scene.address = (server.dir() / "nowhere" / "cups.sock").string();
            break;
        case Fault::RefusedPort:
            scene.address = refusingAddress();
            break;
        case Fault::MissingQueue:
            scene.queue = "horomi-nowhere";
            break;
        case Fault::RejectingQueue:
            server.script("reject");
            break;
        // Nothing to do yet: the server has to take two jobs first, and submitUnderFault stops it
        // after them.
        case Fault::StoppedServer:
            break;
    }
}

// Two jobs first where the fault comes mid-run, then the one that
// meets it; a stopped server comes back, and the same submitter goes on
// with a new connection.
void submitUnderFault(const FaultRow& row, OwnServer& server, FaultScene& scene,
                      FaultOutcome& outcome) {
    const std::atomic<bool> cancel{false};
    CupsJobSubmitter submitter(scene.queue, cancel, boundedBy(row.timeouts));
    if (row.fault == Fault::StallInDocument || row.fault == Fault::StoppedServer) {
        // These jobs leave the submitter with a connection in use when the fault strikes, and give
        // lostJobs ids that must survive it.
        for (int i = 0; i < 2; ++i) {
            outcome.accepted.push_back(submitter.submit(scene.document));
        }
    }
    if (scene.forwarder) {
        // The limit counts request bytes of the whole run, so it starts from what has already
        // passed. After two documents of about 2 MiB the count is a little over 4 MiB; the stall
        // then comes about 1 MiB later, halfway through the third document.
        scene.forwarder->stallAfter(scene.forwarder->forwarded() + scene.document.size() / 2);
    }
    if (row.fault == Fault::StoppedServer) {
        scene.stopped.emplace(serverPid(server.dir()));
        // Without a stopped process the next submit would simply succeed, and the row would show
        // nothing about a hung server.
        ASSERT_TRUE(scene.stopped->stopped());
    }
    // Timed from here, so that the good jobs before the fault do not count towards the bound.
    const auto start = SteadyClock::now();
    try {
        outcome.accepted.push_back(submitter.submit(scene.document));
        ADD_FAILURE() << "the job was accepted";
    } catch (const Error& error) {
        outcome.message = error.what();
    }
    outcome.spent = secondsSince(start);
    if (scene.stopped) {
        // The server has to run again before the next submit, and also before lostJobs questions
        // it. With the two jobs from before the stop, the accepted ids are then three.
        scene.stopped->resume();
        outcome.accepted.push_back(submitter.submit(scene.document));
    }
}

class SubmitterFault : public CupsJobSubmitterTest,
                       public ::testing::WithParamInterface<FaultRow> {};

TEST_P(SubmitterFault, EndsWithinItsBoundWithItsCauseAndLosesNoJob) {
    const FaultRow& row = GetParam();
    FaultScene scene;
    scene.document = documentOf(4 * 1024);
    // makeFault and submitUnderFault assert inside a function of their own, which ends only that
    // function. The wrapper ends the test too, so it does not go on with a scene that is half
    // made.
    ASSERT_NO_FATAL_FAILURE(makeFault(row.fault, server(), scene));
    FaultOutcome outcome;
    {
        ServerOverride override(scene.address);
        ASSERT_NO_FATAL_FAILURE(submitUnderFault(row, server(), scene, outcome));
        // Closes the stalled connection to the real server. The forwarder passes nothing more on
        // once it stalls, so the server would not learn that the submitter has gone, and lostJobs
        // could find the half-sent job still unfinished.
        scene.forwarder.reset();
    }
    if (row.fault == Fault::RejectingQueue) {
        // The rows after this one print on the same server and queue, so the queue has to take
        // jobs again.
        server().script("accept");
    }

    const std::string& message = outcome.message;
    for (const std::string& cause : row.causes) {
        EXPECT_NE(message.find(cause), std::string::npos) << message;
    }
    const double bound = std::chrono::duration<double>(row.bound).count();
    // The lower limit shows that the bound ended the wait and not some earlier error. With a bound
    // of 2 s the submit must take from 1.8 s to just under 7 s; with a bound of 0 only the upper
    // limit of 5 s means anything.
    EXPECT_GE(outcome.spent, bound * 0.9) << message;
    EXPECT_LT(outcome.spent, bound + std::chrono::duration<double>(kSlack).count()) << message;
    const int lost = lostJobs(outcome.accepted);
    EXPECT_EQ(lost, 0);
    std::printf("[ fault    ] %-46s %6.2f s  accepted %zu  lost %d  %s\n", row.name, outcome.spent,
                outcome.accepted.size(), lost, message.c_str());
}

INSTANTIATE_TEST_SUITE_P(, SubmitterFault, ::testing::ValuesIn(kFaultRows), NamedByRow{});

// Hangs the submitter at three stages, raises the flag half a second into each wait and expects
// RunCancelled. Afterwards the server must still have the job accepted before the hang and nothing
// unfinished.
TEST_F(CupsJobSubmitterTest, CancelEndsAHungWaitPromptlyWithoutAnErrorOrHalfAJob) {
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
        // A new flag for each row, because CancelLater leaves it raised and the next submitter
        // would start out cancelled.
        std::atomic<bool> cancel{false};
        std::vector<int> accepted;
        double spent = 0;
        {
            CupsJobSubmitter submitter("horomi-test", cancel);
            // Only the document row reaches a real server, so only there can a whole job go first.
            // It also makes the stall fall inside the second document and not in the questions
            // that precede a job.
            if (forwarder) {
                accepted.push_back(submitter.submit(document));
                forwarder->stallAfter(forwarder->forwarded() + document.size() / 2);
            }
            // Declared after the flag and inside the block, so its thread is joined before the
            // flag it writes to goes.
            const CancelLater user(cancel, 500ms);
            const auto start = SteadyClock::now();
            EXPECT_THROW(submitter.submit(document), RunCancelled);
            spent = secondsSince(start);
        }
        // Lets the server see the end of the connection with the half document on it; lostJobs
        // then checks that no unfinished job stays behind.
        forwarder.reset();
        // The flag goes up at 0.5 s, which leaves one second for the submitter to notice it and
        // clean up.
        EXPECT_LT(spent, 1.5);
        const int lost = lostJobs(accepted);
        EXPECT_EQ(lost, 0);
        std::printf("[ cancel   ] %-46s %6.2f s after the wait began (cancel at 0.5 s), lost %d\n",
                    row.name, spent, lost);
    }
}

TEST_F(CupsJobSubmitterTest, ARunOfTwentyJobsUsesOneConnectionAndKeepsEveryDocument) {
    StallingForwarder counter(server().socket());  // never stalls: counts connections
    ServerOverride override(counter.socket());
    const std::atomic<bool> cancel{false};
    std::vector<int> accepted;
    std::vector<std::vector<std::byte>> documents;
    {
        CupsJobSubmitter submitter("horomi-test", cancel);
        for (int i = 0; i < 20; ++i) {
            // Asked sizes run from 2000 to 2000 + 997 * 19 = 20943 and differ for each job, so a
            // document saved under another job's id fails the comparison below.
            documents.push_back(documentOf(static_cast<std::size_t>(2000 + 997 * i)));
            accepted.push_back(submitter.submit(documents.back()));
        }
    }
    // All the traffic of the run passed through the forwarder, so a submitter that reconnected
    // between jobs would show here. The checks that follow ask the server by its own socket and
    // add nothing to the count.
    EXPECT_EQ(counter.connections(), 1);
    // A set drops duplicates, so equal sizes mean that no id was given twice.
    EXPECT_EQ(std::set<int>(accepted.begin(), accepted.end()).size(), accepted.size());
    EXPECT_EQ(lostJobs(accepted), 0);
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        EXPECT_EQ(fileBytes(jobFile(server().dir(), accepted[i])), documents[i]) << "job " << i;
    }
}

TEST_F(CupsJobSubmitterTest, AFullQueueOfARealServerIsWaitedForUntilItHasRoom) {
    // A server of its own that holds at most 5 active jobs, its queue
    // stopped: the 6th job is refused ("Too many active jobs.") until the
    // queue is started again and empties.
    constexpr int kMaxJobs = 5;
    // With the queue stopped, jobs 1 to 5 fill the server and job 6 has to wait; 7 and 8 follow
    // once there is room.
    constexpr int kJobs = 8;
    // The suite's server cannot serve here: the job limit and the stopped queue would stay in
    // force for the other tests.
    OwnServer own;
    ASSERT_TRUE(own.running());
    {
        // The socket in the server folder is a link, and the configuration lies beside the link's
        // target.
        const fs::path state = fs::read_symlink(own.dir() / "cups.sock").parent_path();
        // The temporary stream closes at the end of this statement, so the line is in the file
        // before the signal below makes cupsd read it again.
        std::ofstream(state / "cupsd.conf", std::ios::app) << "MaxJobs " << kMaxJobs << "\n";
        ASSERT_EQ(kill(serverPid(own.dir()), SIGHUP), 0);
        ServerOverride override(own.socket());
        const auto end = SteadyClock::now() + 10s;
        // Directly after the signal the scheduler may still answer with its old configuration, and
        // the loop below would end too early.
        std::this_thread::sleep_for(200ms);
        while (!printServerAnswers(1s) && SteadyClock::now() < end) {
            std::this_thread::sleep_for(100ms);
        }
    }
    // A disabled queue still accepts jobs but prints none, so they stay active and count towards
    // MaxJobs.
    own.script("disable");
    ServerOverride override(own.socket());
    const std::atomic<bool> cancel{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> sawWaiting{false};
    SubmitterOptions options;
    options.waitingForRoom = &waiting;
    options.firstPause = 200ms;
    options.longestPause = 500ms;
    // Starts the queue two seconds after the submitter first reports that it waits. If a submit
    // throws instead, the destructor of the jthread requests the stop that ends this loop.
    std::jthread queueStarter([&](std::stop_token stop) {
        while (!stop.stop_requested() && !waiting.load()) {
            std::this_thread::sleep_for(10ms);
        }
        // Tells the two ways out of the loop apart: it stays false when the stop request ended the
        // loop and the submitter had not waited.
        sawWaiting = waiting.load();
        std::this_thread::sleep_for(2s);
        own.script("enable");
    });
    std::vector<int> accepted;
    const auto start = SteadyClock::now();
    {
        CupsJobSubmitter submitter("horomi-test", cancel, options);
        const std::vector<std::byte> document = documentOf(4096);
        for (int i = 0; i < kJobs; ++i) {
            accepted.push_back(submitter.submit(document));
        }
    }
    const double spent = secondsSince(start);
    queueStarter.join();
    EXPECT_TRUE(sawWaiting.load());
    // The submitter has to lower the flag again once its job is accepted, or a window watching it
    // would go on showing a full queue.
    EXPECT_FALSE(waiting.load());
    // The queue stays stopped for 2 s after the wait was seen, and the clock was started before
    // that, so a shorter run would mean that job 6 did not wait for room.
    EXPECT_GE(spent, 2.0);
    EXPECT_EQ(std::set<int>(accepted.begin(), accepted.end()).size(), std::size_t{kJobs});
    int kept = 0;
    for (int id : accepted) {
        kept += waitForFile(jobFile(own.dir(), id), 10s) ? 1 : 0;
    }
    EXPECT_EQ(kept, kJobs);
    std::printf("[ full     ] MaxJobs %d, queue started after 2 s: %d jobs in %.2f s, %d kept\n",
                kMaxJobs, kJobs, spent, kept);
}

TEST_F(CupsJobSubmitterTest, WindowQuestionsAreAnsweredOrGiveUpWithinTheirBounds) {
    {
        ServerOverride override(server().socket());
        EXPECT_TRUE(printServerAnswers(1s));
        EXPECT_TRUE(printerSettingsAnswered(1s));
        EXPECT_EQ(defaultQueue(), std::optional<std::string>("horomi-test"));
    }
    SilentServer silent;
    ServerOverride override(silent.address());
    auto start = SteadyClock::now();
    EXPECT_FALSE(printServerAnswers(500ms));
    EXPECT_FALSE(printerSettingsAnswered(500ms));
    // Two questions of at most 0.5 s each and 0.3 s to spare: 1.3 s in all.
    EXPECT_LT(secondsSince(start), 2 * 0.5 + 0.3);
    start = SteadyClock::now();
    try {
        // A silent server has to end in an error. An empty result would say that the server has no
        // default queue, which nobody has answered.
        defaultQueue();
        ADD_FAILURE() << "a silent server named a default queue";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("が応答しません"), std::string::npos)
            << error.what();
    }
    EXPECT_LT(secondsSince(start), 3.0 + 1.0);
}

// A test's own answers to the server's login questions.
struct LoginScript {
    // None and Decline differ: with None the submitter gets no function to ask with, with Decline
    // it asks and gets no login back.
    enum class Answer { None, Right, Wrong, Decline } answer = Answer::None;
    // Shared, because the function from ask() is copied into the submitter's options: whichever
    // copy is called, the question lands in the list the test reads.
    std::shared_ptr<std::vector<LoginQuestion>> asked =
        std::make_shared<std::vector<LoginQuestion>>();

    AskLogin ask() const {
        if (answer == Answer::None) {
            return {};
        }
        // Captures copies and not `this`, so the function stays usable whatever becomes of the
        // LoginScript.
        return [answer = answer,
                asked = asked](const LoginQuestion& question) -> std::optional<Login> {
            asked->push_back(question);
            switch (answer) {
                case Answer::Right:
                    // The user and password that ScriptedServerSetup expects by default.
                    return Login{"teacher", "chalk"};
                case Answer::Wrong:
                    return Login{"teacher", "wrong"};
                default:
                    return std::nullopt;
            }
        };
    }
};

// How the submitter ends against each way a scripted server answers.
using Answer = LoginScript::Answer;
constexpr int kUnavailable = 0x0502;  // server-error-service-unavailable
constexpr int kNotPossible = 0x0404;  // client-error-not-possible
// One way of answering and how the last submit must end. mayPrint is what documentMayPrint() has
// to say: true in the rows where the whole document was sent and no readable answer came, so that
// the sheet may still be printed.
struct AnswerRow {
    const char* name;
    ScriptedServerSetup setup;
    Timeouts timeouts;
    Answer login;
    int documents;  // sent one after the other; the last one is watched
    bool accepted;  // the last one is accepted
    std::vector<std::string> causes;
    double atLeast, atMost;  // seconds the last submit takes
    bool mayPrint;
    int loginsAsked;
    bool waitedForRoom;
};
// The busy rows follow from the pauses set in the test, 50 ms doubling up to 200 ms: three
// refusals cost at least 0.05 + 0.1 + 0.2 = 0.35 s, two cost 0.15 s. "Too many active jobs" and
// "Quota limit reached" carry the same status and differ in their text alone; the first is waited
// out, the second fails at once. A login given for the first document serves the second too, so
// two documents ask once.
const std::vector<AnswerRow> kAnswerRows{
    {"answer trickles",
     setupOf(ScriptedMode::Trickle),
     kShort,
     Answer::None,
     1,
     false,
     {"」が応答しません", "このシートはあとで印刷されることがあります"},
     1.9,
     2.4,
     true,
     0,
     false},
    {"answer trickles, real bound",
     setupOf(ScriptedMode::Trickle),
     kRunTimeouts,
     Answer::None,
     1,
     false,
     {"15秒待ちました", "このシートはあとで印刷されることがあります"},
     14.9,
     15.4,
     true,
     0,
     false},
    {"stall after the answer's headers",
     setupOf(ScriptedMode::StallAfterHeaders),
     kShort,
     Answer::None,
     1,
     false,
     {"」が応答しません", "あとで印刷されることがあります"},
     1.9,
     2.4,
     true,
     0,
     false},
    {"closed after the whole document",
     setupOf(ScriptedMode::CloseAfterDocument),
     kShort,
     Answer::None,
     1,
     false,
     {"返事の前に切れました", "あとで印刷されることがあります"},
     0,
     0.5,
     true,
     0,
     false},
    {"answer body broken",
     setupOf(ScriptedMode::BrokenBody),
     kShort,
     Answer::None,
     1,
     false,
     {"返事が読めません", "あとで印刷されることがあります"},
     0,
     0.5,
     true,
     0,
     false},
    {"login given",
     setupOf(ScriptedMode::BasicLogin),
     kShort,
     Answer::Right,
     2,
     true,
     {},
     0,
     0.5,
     false,
     1,
     false},
    {"login refused three times",
     setupOf(ScriptedMode::BasicLogin),
     kShort,
     Answer::Wrong,
     1,
     false,
     {"」がログインを受け付けませんでした（3 回とも断られました）"},
     0,
     1.0,
     false,
     3,
     false},
    {"login declined",
     setupOf(ScriptedMode::BasicLogin),
     kShort,
     Answer::Decline,
     1,
     false,
     {"」がログインを求めましたが、ログインしませんでした"},
     0,
     0.5,
     false,
     1,
     false},
    {"no way to ask for a login",
     setupOf(ScriptedMode::BasicLogin),
     kShort,
     Answer::None,
     1,
     false,
     {"ログインを求めましたが、ログインしませんでした"},
     0,
     0.5,
     false,
     0,
     false},
    {"busy for the first three jobs",
     setupOf(ScriptedMode::Busy, 3),
     kShort,
     Answer::None,
     1,
     true,
     {},
     0.05 + 0.1 + 0.2,
     1.0,
     false,
     0,
     true},
    {"unavailable for the first two jobs",
     setupOf(ScriptedMode::Busy, 2, kUnavailable),
     kShort,
     Answer::None,
     1,
     true,
     {},
     0.15,
     1.0,
     false,
     0,
     true},
    {"too many active jobs for the first two",
     setupOf(ScriptedMode::Busy, 2, kNotPossible, "Too many active jobs."),
     kShort,
     Answer::None,
     1,
     true,
     {},
     0.15,
     1.0,
     false,
     0,
     true},
    {"quota reached",
     setupOf(ScriptedMode::Busy, 1, kNotPossible, "Quota limit reached."),
     kShort,
     Answer::None,
     1,
     false,
     {"受け付けませんでした（Quota limit reached.）"},
     0,
     0.5,
     false,
     0,
     false},
    {"second document refused",
     setupOf(ScriptedMode::RefuseSecondDocument),
     kShort,
     Answer::None,
     2,
     false,
     {"受け付けませんでした（Document refused.）"},
     0,
     0.5,
     false,
     0,
     false},
};

// The submitter against a scripted server on 127.0.0.1: answers that never
// come whole, a lost answer after the whole document, logins, a full queue.
class ScriptedAnswer : public ::testing::TestWithParam<AnswerRow> {};

TEST_P(ScriptedAnswer, EndsAsItShould) {
    const std::vector<std::byte> document = documentOf(16 * 1024);
    const AnswerRow& row = GetParam();
    ScriptedPrintServer scripted(row.setup);
    ServerOverride override(scripted.address());
    const std::atomic<bool> cancel{false};
    std::atomic<bool> waiting{false};
    LoginScript login{row.login};
    SubmitterOptions options;
    options.timeouts = row.timeouts;
    options.askLogin = login.ask();
    options.waitingForRoom = &waiting;
    options.firstPause = 50ms;
    options.longestPause = 200ms;
    // Started before the submitter, so no wait is missed. It samples every 5 ms, well below the
    // shortest pause of 50 ms.
    FlagWatch waitingWatch(waiting);
    CupsJobSubmitter submitter(row.setup.queue, cancel, options);
    // Starts at 1 so that the last document is left for the timed submit below: two documents send
    // one here, one document sends none. An exception here fails the test, since these have to be
    // accepted.
    for (int i = 1; i < row.documents; ++i) {
        submitter.submit(document);
    }
    std::string message;
    bool accepted = false;
    const auto start = SteadyClock::now();
    try {
        accepted = submitter.submit(document) > 0;
    } catch (const Error& error) {
        message = error.what();
    }
    const double spent = secondsSince(start);
    // Joins the watching thread, so the result is final when it is read.
    const bool sawWaiting = waitingWatch.stop();
    EXPECT_EQ(accepted, row.accepted) << message;
    for (const std::string& cause : row.causes) {
        EXPECT_NE(message.find(cause), std::string::npos) << message;
    }
    EXPECT_GE(spent, row.atLeast) << message;
    EXPECT_LE(spent, row.atMost) << message;
    EXPECT_EQ(submitter.documentMayPrint(), row.mayPrint) << message;
    EXPECT_EQ(static_cast<int>(login.asked->size()), row.loginsAsked);
    for (const LoginQuestion& question : *login.asked) {
        // The question has to name the server by the address it was reached at, so that the user
        // knows whose password is wanted.
        EXPECT_EQ(question.server, scripted.address());
        // Neither password the script hands out may turn up in the message shown to the user.
        EXPECT_EQ(message.find("chalk"), std::string::npos);
        EXPECT_EQ(message.find("wrong"), std::string::npos);
    }
    EXPECT_EQ(sawWaiting, row.waitedForRoom);
    EXPECT_FALSE(waiting.load());
    std::printf("[ scripted ] %-40s %6.2f s  accepted %d of %d  may print %d  %s\n", row.name,
                spent, scripted.jobsAccepted(), scripted.documentsReceived(),
                submitter.documentMayPrint() ? 1 : 0, message.c_str());
}

INSTANTIATE_TEST_SUITE_P(, ScriptedAnswer, ::testing::ValuesIn(kAnswerRows), NamedByRow{});

// A cancel ends a submit that is waiting, whatever it waits for. One requested beforehand stops a
// sheet but lets an answer sheet through, unless that has to wait for a full queue.
TEST(ScriptedServerTest, CancelEndsEveryWaitPromptlyButAnAnswerSheetStillGoes) {
    struct Row {
        const char* name;
        ScriptedServerSetup setup;
        Document kind;
        bool cancelledBefore;  // cancel requested before the submit
        bool accepted;
    };
    // A server that refuses 1000 jobs stays busy far longer than the half second before the
    // cancel, so the flag is what ends that wait.
    const std::vector<Row> rows{
        {"answer trickles", setupOf(ScriptedMode::Trickle), Document::Sheet, false, false},
        {"answer stalls", setupOf(ScriptedMode::StallAfterHeaders), Document::Sheet, false, false},
        {"queue stays full", setupOf(ScriptedMode::Busy, 1000), Document::Sheet, false, false},
        {"a full queue stops an answer sheet too", setupOf(ScriptedMode::Busy, 1000),
         Document::AnswerSheet, false, false},
        {"answer sheet after cancel", {}, Document::AnswerSheet, true, true},
        {"sheet after cancel", {}, Document::Sheet, true, false},
    };
    const std::vector<std::byte> document = documentOf(16 * 1024);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPrintServer scripted(row.setup);
        ServerOverride override(scripted.address());
        std::atomic<bool> cancel{row.cancelledBefore};
        CupsJobSubmitter submitter(row.setup.queue, cancel);
        // In the rows cancelled beforehand this raises a flag that is already up and changes
        // nothing; they still last half a second, as the thread is joined at the end of the pass.
        const CancelLater user(cancel, 500ms);
        const auto start = SteadyClock::now();
        bool accepted = false;
        try {
            // RunCancelled alone is expected and leaves `accepted` false. Another error goes on
            // out of the test and fails it.
            accepted = submitter.submit(document, row.kind) > 0;
        } catch (const RunCancelled&) {
        }
        const double spent = secondsSince(start);
        EXPECT_EQ(accepted, row.accepted);
        if (!row.cancelledBefore) {
            // Cancel at 0.5 s and a quarter of a second to react. The rows cancelled beforehand do
            // not wait for the flag, so the limit says nothing about them.
            EXPECT_LT(spent, 0.5 + 0.25);
        }
        std::printf("[ cancel   ] %-40s %6.2f s  accepted %d\n", row.name, spent,
                    scripted.jobsAccepted());
    }
}

TEST(ScriptedServerTest, HostNamesAreLookedUpWithinTheBoundsAndTheCancel) {
    if (!nameLookupsKept()) {
        GTEST_SKIP() << "host-name lookups are not kept on this machine (run as root)";
    }
    ScriptedPrintServer scripted({});
    const std::string port = std::to_string(scripted.port());
    struct Lookup {
        const char* name;
        HostLookup lookup;
    };
    // A name service that never answers in time. The lookup owns nothing of
    // the test's: it may outlive it.
    const HostLookup hanging = [](const std::string&) {
        // Longer than the 1 s bounds and the early cancel used below, so a caller that waited for
        // the lookup itself would overrun the limits.
        std::this_thread::sleep_for(3s);
        return std::vector<std::string>{};
    };
    const HostLookup loopback = [](const std::string&) {
        return std::vector<std::string>{"127.0.0.1"};
    };
    const HostLookup unknown = [](const std::string&) { return std::vector<std::string>{}; };
    struct Guard {
        // Puts the harmless lookup back however the test ends, so that later tests do not inherit
        // one of these.
        ~Guard() { setHostLookup(noNameKnown); }
    } guard;
    // Names under .invalid are reserved and resolve nowhere, so the address can come from the
    // installed lookup alone.
    ServerOverride override("printhost.invalid:" + port);

    setHostLookup(hanging);
    auto start = SteadyClock::now();
    EXPECT_FALSE(printServerAnswers(1s));
    EXPECT_FALSE(printerSettingsAnswered(1s));
    // Two questions of 1 s each with 0.2 s to spare, where two finished lookups would have taken 6
    // s.
    EXPECT_LT(secondsSince(start), 2 * 1.2);
    std::atomic<bool> cancel{false};
    const CancelLater user(cancel, 300ms);
    start = SteadyClock::now();
    // With the real bounds of several seconds, the cancel at 0.3 s is what ends this wait.
    EXPECT_THROW(defaultQueue(kRunTimeouts, cancel), RunCancelled);
    EXPECT_LT(secondsSince(start), 0.3 + 0.25);
    start = SteadyClock::now();
    try {
        defaultQueue(kShort);
        ADD_FAILURE() << "a lookup that never answered gave a queue";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("名前を引けません"), std::string::npos)
            << error.what();
    }
    // The lookup counts towards the connection's bound of 1 s, not the 2 s for an answer.
    EXPECT_LT(secondsSince(start), 1.0 + 0.3);

    // A name that is not known is an answer, unlike a lookup that hangs: the error has its own
    // type and says that the server was not found.
    setHostLookup(unknown);
    try {
        defaultQueue(kShort);
        ADD_FAILURE() << "an unknown name gave a queue";
    } catch (const PrintServerUnreachable& error) {
        EXPECT_NE(
            std::string(error.what()).find("「printhost.invalid:" + port + "」が見つかりません"),
            std::string::npos)
            << error.what();
    }

    // The same address now leads to the scripted server, so the host part goes through the lookup
    // while the port is kept. The question and a whole job both have to work this way.
    setHostLookup(loopback);
    EXPECT_EQ(defaultQueue(kShort), std::optional<std::string>("scripted"));
    CupsJobSubmitter submitter("scripted", kNeverCancelled, boundedBy(kShort));
    EXPECT_GT(submitter.submit(documentOf(4096)), 0);
}

TEST(ScriptedServerTest, PrinterSettingsAreAnsweredOnlyWhenEveryQuestionIs) {
    struct Row {
        const char* name;
        ScriptedMode mode;
        bool answered;
    };
    // A refusal counts as an answer, since the server did not keep anyone waiting. One question
    // left open is enough for a no, even though the others were answered.
    const std::vector<Row> rows{
        {"every question answered", ScriptedMode::Normal, true},
        {"every question refused for want of a login", ScriptedMode::BasicLogin, true},
        {"the list of printers never comes", ScriptedMode::ListStalls, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPrintServer scripted(setupOf(row.mode));
        ServerOverride override(scripted.address());
        const auto start = SteadyClock::now();
        EXPECT_EQ(printerSettingsAnswered(1s), row.answered);
        // The 1 s covers all the questions together, so the row that stalls must not take a full
        // bound for each.
        EXPECT_LT(secondsSince(start), 1.3);
    }
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    horomi::keepNameLookupsOnThisMachine();
    // Installed before the tests run, so none of them can start with the system's resolver. The
    // test that sets lookups of its own puts this one back.
    horomi::setHostLookup(horomi::noNameKnown);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
