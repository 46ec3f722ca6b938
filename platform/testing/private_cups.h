#pragma once

// Helpers for tests that print for real on the private print server
// (scripts/private-cups.sh), whose raw queues keep every job's document as
// <server folder>/out/job-<id>.pdf. Failures of the server's script fail the
// running GoogleTest test; a wait for a job that never comes ends with the
// server's log. The jobs' documents are read with the helpers of
// printing/testing (printing/testing/pdf_reading.h).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

class QTemporaryDir;

namespace horomi {

// The folder of the server that the test fixture started
// (HOROMI_TEST_CUPS_DIR); empty when none was named.
std::filesystem::path sharedServerDir();

// The CUPS_SERVER value of a server folder: its unix socket.
std::string serverSocket(const std::filesystem::path& serverDir);

// Runs the private server's script on a server folder (and queue); fails the
// test when the script fails.
void serverScript(const QString& command, const std::filesystem::path& serverDir,
                  const QString& queue = {});

// The jobs a server knows for a queue, one line each, as lpstat lists them:
// which is "all", "completed" or "not-completed". The server defaults to
// CUPS_SERVER.
QString jobsOf(const QString& queue, const QString& which = QStringLiteral("all"),
               const std::string& server = {});
int jobCountOf(const QString& queue, const QString& which, const std::string& server = {});

// The document a server's backend saved for a job, and every one it saved.
std::filesystem::path jobFile(const std::filesystem::path& serverDir, int jobId);
std::vector<std::filesystem::path> savedJobFiles(const std::filesystem::path& serverDir);

// Polls every 20 ms until the file exists or the time is up.
bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds timeout);

// Waits (as waitForFile) for the document of a job of the server. A failure
// names the file, lists the jobs the server has not finished and ends with
// serverLogTail, so that a test says why its job never came.
::testing::AssertionResult waitForJob(const std::filesystem::path& serverDir, int jobId,
                                      std::chrono::milliseconds timeout);

// The last lines of the server's error log and of cupsd's own output, each
// under a heading with its path; says so where a log is missing.
std::string serverLogTail(const std::filesystem::path& serverDir, int lines = 20);

// Points libcups in this process, on every thread, at another server for as
// long as it lives.
class ServerOverride {
public:
    explicit ServerOverride(const std::string& server);
    ~ServerOverride();  // back to CUPS_SERVER as it was
    ServerOverride(const ServerOverride&) = delete;
    ServerOverride& operator=(const ServerOverride&) = delete;

private:
    std::optional<std::string> m_previous;
};

// A queue of the shared server of its own, so that a test can reject or
// stop it without disturbing tests that print at the same time.
class OwnQueue {
public:
    explicit OwnQueue(const std::string& purpose);
    ~OwnQueue();
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;

    const QString& name() const { return m_name; }
    // A command of the server's script on this queue ("reject", "disable", ...).
    void script(const char* command) const;

private:
    QString m_name;
};

// A whole server of its own in a temporary folder, with the queue
// horomi-test as its default, so that a test can stop it and count every job
// it holds. Stopped and removed when it goes.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    std::string socket() const { return serverSocket(m_dir); }
    bool running() const { return m_running; }

    // A command of the server's script on its default queue ("reject", ...).
    void script(const char* command) const;
    // Stops the scheduler; the jobs it holds stay for resume().
    void stop();
    // Starts the stopped server again on its folder as it was left: jobs it
    // had accepted and not finished are still there and go on.
    void resume();

    // Every job it holds: documents saved plus jobs not yet completed.
    // REQUIRES: running(), or the unfinished jobs are not seen.
    int heldJobs() const;

private:
    std::unique_ptr<QTemporaryDir> m_parent;
    std::filesystem::path m_dir;
    bool m_running = false;
};

}  // namespace horomi
