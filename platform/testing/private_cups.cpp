#include "platform/testing/private_cups.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <QProcess>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString kDefaultQueue = QStringLiteral("horomi-test");

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

QString scriptPath() { return QStringLiteral(HOROMI_PRIVATE_CUPS_SCRIPT); }

// The job ids in lpstat's lines, which start "<queue>-<id> ".
std::set<int> jobIdsIn(const QString& listing) {
    std::set<int> ids;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString request = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        bool ok = false;
        const int id = request.section(QLatin1Char('-'), -1).toInt(&ok);
        if (ok) {
            ids.insert(id);
        }
    }
    return ids;
}

bool answering(const std::string& socket) {
    const QString status =
        runProgram(QStringLiteral("lpstat"),
                   {QStringLiteral("-h"), QString::fromStdString(socket), QStringLiteral("-r")});
    return status.contains(QLatin1String("scheduler is running"));
}

}  // namespace

fs::path sharedServerDir() {
    const char* dir = std::getenv("HOROMI_TEST_CUPS_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

std::string serverSocket(const fs::path& serverDir) { return (serverDir / "cups.sock").string(); }

QString runProgram(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode != nullptr) {
        const bool ran = process.error() != QProcess::FailedToStart &&
                         process.exitStatus() == QProcess::NormalExit;
        *exitCode = ran ? process.exitCode() : -1;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void serverScript(const QString& command, const fs::path& serverDir, const QString& queue) {
    QStringList arguments{command, qpath(serverDir)};
    if (!queue.isEmpty()) {
        arguments << queue;
    }
    int exitCode = 0;
    runProgram(scriptPath(), arguments, &exitCode);
    ASSERT_EQ(exitCode, 0) << command.toStdString() << " " << serverDir << "\n"
                           << serverLogTail(serverDir);
}

QString jobsOf(const QString& queue, const QString& which, const std::string& server) {
    QStringList arguments;
    if (!server.empty()) {
        arguments << QStringLiteral("-h") << QString::fromStdString(server);
    }
    arguments << QStringLiteral("-W") << which << QStringLiteral("-o");
    if (!queue.isEmpty()) {
        arguments << queue;
    }
    return runProgram(QStringLiteral("lpstat"), arguments);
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

int pageCount(const fs::path& pdf) {
    const QString info = runProgram(QStringLiteral("pdfinfo"), {qpath(pdf)});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

std::vector<int> imageDrawings(const fs::path& pdf) {
    const QString list =
        runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), qpath(pdf)});
    std::vector<int> objects;
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {  // two header lines
        const QStringList columns = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() > 10) {
            objects.push_back(columns[10].toInt());
        }
    }
    return objects;
}

ServerOverride::ServerOverride(const std::string& server) {
    // libcups keeps the server per thread and reads CUPS_SERVER in each new
    // one: set both, so that print runs on threads of their own follow.
    if (const char* was = std::getenv("CUPS_SERVER")) {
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
    cupsSetServer(nullptr);
}

OwnQueue::OwnQueue(const std::string& purpose)
    : m_name(QStringLiteral("horomi-%1-%2").arg(QString::fromStdString(purpose)).arg(getpid())) {
    serverScript(QStringLiteral("add-queue"), sharedServerDir(), m_name);
}

OwnQueue::~OwnQueue() {
    runProgram(scriptPath(), {QStringLiteral("remove-queue"), qpath(sharedServerDir()), m_name});
}

void OwnQueue::script(const char* command) const {
    serverScript(QLatin1String(command), sharedServerDir(), m_name);
}

OwnServer::OwnServer() : m_parent(std::make_unique<QTemporaryDir>()) {
    m_dir = fs::path(m_parent->path().toStdString()) / "cups";
    serverScript(QStringLiteral("start"), m_dir);
    m_running = fs::exists(m_dir / "cups.sock");
}

OwnServer::~OwnServer() {
    // Also when stopped: stop removes the state the server kept for resume().
    runProgram(scriptPath(), {QStringLiteral("stop"), qpath(m_dir)});
}

void OwnServer::script(const char* command) const {
    serverScript(QLatin1String(command), m_dir, kDefaultQueue);
}

void OwnServer::stop() {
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
    for (const fs::path& file : savedJobFiles(m_dir)) {
        const std::string stem = file.stem().string();  // job-<id>
        ids.insert(std::stoi(stem.substr(4)));
    }
    return static_cast<int>(ids.size());
}

}  // namespace horomi
