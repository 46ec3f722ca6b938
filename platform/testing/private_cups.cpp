/*
 * Drives the private print server for tests by running its script and lpstat as programs, and
 * finds the results in the server's folder: its socket, the saved documents and the logs. The
 * helpers build their paths from that folder. OwnQueue works on the shared server, OwnServer on a
 * temporary folder of its own; both set up through serverScript, which fails the running test, and
 * clean up by running the script directly.
 */
#include "platform/testing/private_cups.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <QTemporaryDir>

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "printing/testing/run_program.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString kDefaultQueue = QStringLiteral("horomi-test");

std::string scriptPath() { return HOROMI_PRIVATE_CUPS_SCRIPT; }

// The job ids in lpstat's lines, which start "<queue>-<id> ".
std::set<int> jobIdsIn(const QString& listing) {
    std::set<int> ids;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString request = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        bool ok = false;
        // The id is what follows the last hyphen, since queue names have hyphens themselves:
        // "horomi-test-12" gives 12. A line whose last piece is no number is skipped.
        const int id = request.section(QLatin1Char('-'), -1).toInt(&ok);
        if (ok) {
            ids.insert(id);
        }
    }
    return ids;
}

bool answering(const std::string& socket) {
    const std::string status = runProgram({"lpstat", "-h", socket, "-r"}).output;
    // Goes by the text. A scheduler that is down is reported as "not running", which does not
    // contain this phrase.
    return status.find("scheduler is running") != std::string::npos;
}

}  // namespace

fs::path sharedServerDir() {
    const char* dir = std::getenv("HOROMI_TEST_CUPS_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

std::string serverSocket(const fs::path& serverDir) { return (serverDir / "cups.sock").string(); }

void serverScript(const QString& command, const fs::path& serverDir, const QString& queue) {
    std::vector<std::string> arguments{scriptPath(), command.toStdString(), serverDir.string()};
    if (!queue.isEmpty()) {
        arguments.push_back(queue.toStdString());
    }
    const CommandResult run = runProgram(arguments);
    // A failed assertion leaves this function and not its caller, so a caller that depends on the
    // outcome has to check for itself, as OwnServer does with m_running.
    ASSERT_EQ(run.exitCode, 0) << command.toStdString() << " " << serverDir << "\n"
                               << run.output << serverLogTail(serverDir);
}

QString jobsOf(const QString& queue, const QString& which, const std::string& server) {
    std::vector<std::string> arguments{"lpstat"};
    if (!server.empty()) {
        arguments.insert(arguments.end(), {"-h", server});
    }
    // lpstat applies -W to the options after it, so it has to stand before -o. Without a queue
    // name after it, -o lists the jobs of all queues.
    arguments.insert(arguments.end(), {"-W", which.toStdString(), "-o"});
    if (!queue.isEmpty()) {
        arguments.push_back(queue.toStdString());
    }
    return QString::fromStdString(runProgram(arguments).output);
}

int jobCountOf(const QString& queue, const QString& which, const std::string& server) {
    return static_cast<int>(jobIdsIn(jobsOf(queue, which, server)).size());
}

fs::path jobFile(const fs::path& serverDir, int jobId) {
    return serverDir / "out" / ("job-" + std::to_string(jobId) + ".pdf");
}

std::vector<fs::path> savedJobFiles(const fs::path& serverDir) {
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code, a missing out folder gives an empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(serverDir / "out", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("job-") && name.ends_with(".pdf")) {
            files.push_back(entry.path());
        }
    }
    return files;
}

bool waitForFile(const fs::path& file, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The file is looked for before the clock is read, so one that is already there is found even
    // with a timeout of zero.
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

::testing::AssertionResult waitForJob(const fs::path& serverDir, int jobId,
                                      std::chrono::milliseconds timeout) {
    const fs::path file = jobFile(serverDir, jobId);
    if (waitForFile(file, timeout)) {
        return ::testing::AssertionSuccess() << "job " << jobId << " saved as " << file.string();
    }
    // Asks the server of this folder by its socket, because CUPS_SERVER may point at another one
    // while a ServerOverride lives.
    const QString unfinished =
        jobsOf({}, QStringLiteral("not-completed"), serverSocket(serverDir)).trimmed();
    return ::testing::AssertionFailure()
           << "job " << jobId << " was not saved within " << timeout.count() << " ms as "
           << file.string() << "\nunfinished jobs of the server: "
           << (unfinished.isEmpty() ? std::string("none") : unfinished.toStdString()) << "\n"
           << serverLogTail(serverDir);
}

std::string serverLogTail(const fs::path& serverDir, int lines) {
    std::ostringstream out;
    for (const char* name : {"error_log", "cupsd.out"}) {
        const fs::path log = serverDir / "log" / name;
        std::ifstream in(log);
        if (!in) {
            out << "--- " << log.string() << ": cannot be read\n";
            continue;
        }
        std::deque<std::string> last;
        for (std::string line; std::getline(in, line);) {
            last.push_back(std::move(line));
            // Keeps a sliding window: with 20 lines wanted, reading the 21st drops the first.
            if (last.size() > static_cast<std::size_t>(lines)) {
                last.pop_front();
            }
        }
        out << "--- " << log.string() << " (last " << last.size() << " lines)\n";
        for (const std::string& line : last) {
            out << line << '\n';
        }
    }
    return out.str();
}

ServerOverride::ServerOverride(const std::string& server) {
    // libcups keeps the server per thread and reads CUPS_SERVER in each new
    // one: set both, so that print runs on threads of their own follow.
    if (const char* was = std::getenv("CUPS_SERVER")) {
        // Copied, because setenv below may invalidate the pointer getenv gave. An unset variable
        // leaves m_previous empty, so that the destructor unsets it again.
        m_previous = was;
    }
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
}

ServerOverride::~ServerOverride() {
    if (m_previous) {
        setenv("CUPS_SERVER", m_previous->c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
    // Drops this thread's choice, so that libcups goes back to the restored environment.
    cupsSetServer(nullptr);
}

// The process id keeps test programs that share the server apart: purpose "reject" in process 4711
// gives horomi-reject-4711. Two queues alive in one process need different purposes.
OwnQueue::OwnQueue(const std::string& purpose)
    : m_name(QStringLiteral("horomi-%1-%2").arg(QString::fromStdString(purpose)).arg(getpid())) {
    serverScript(QStringLiteral("add-queue"), sharedServerDir(), m_name);
}

OwnQueue::~OwnQueue() {
    runProgram({scriptPath(), "remove-queue", sharedServerDir().string(), m_name.toStdString()});
}

void OwnQueue::script(const char* command) const {
    serverScript(QLatin1String(command), sharedServerDir(), m_name);
}

OwnServer::OwnServer() : m_parent(std::make_unique<QTemporaryDir>()) {
    m_dir = fs::path(m_parent->path().toStdString()) / "cups";
    serverScript(QStringLiteral("start"), m_dir);
    // Taken from the socket itself, since a failing script returns here all the same.
    m_running = fs::exists(m_dir / "cups.sock");
}

// The body runs before the members go, so the server is stopped before m_parent deletes its
// folder.
OwnServer::~OwnServer() {
    // Also when stopped: stop removes the state the server kept for resume().
    runProgram({scriptPath(), "stop", m_dir.string()});
}

void OwnServer::script(const char* command) const {
    serverScript(QLatin1String(command), m_dir, kDefaultQueue);
}

void OwnServer::stop() {
    // Not the script's "stop", which would remove the state that resume() needs.
    serverScript(QStringLiteral("suspend"), m_dir);
    m_running = false;
}

void OwnServer::resume() {
    ASSERT_FALSE(m_running);
    serverScript(QStringLiteral("resume"), m_dir);
    m_running = answering(socket());
    ASSERT_TRUE(m_running) << "the server did not start again\n" << serverLogTail(m_dir);
}

int OwnServer::heldJobs() const {
    // A job whose document is saved may not be marked completed yet: count
    // each id once.
    std::set<int> ids = jobIdsIn(jobsOf({}, QStringLiteral("not-completed"), socket()));
    // Read after the list, so that a job finishing between the two is found here. With 7 and 8
    // unfinished and job-6 and job-7 saved, the set is 6, 7, 8 and the count 3.
    for (const fs::path& file : savedJobFiles(m_dir)) {
        const std::string stem = file.stem().string();  // job-<id>
        ids.insert(std::stoi(stem.substr(4)));
    }
    return static_cast<int>(ids.size());
}

}  // namespace horomi
