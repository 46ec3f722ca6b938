#pragma once

// A print server on 127.0.0.1 that speaks just enough IPP over HTTP for a
// job submitter to find its queue and send jobs, and that misbehaves as told. Each
// connection is served by a thread of its own; all of them stop, and every
// socket is closed, when the server goes.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cups/ipp.h>

#include "platform/testing/loopback_socket.h"

namespace horomi {

// How the server answers a Print-Job request (other requests are answered
// at once unless the mode says otherwise).
enum class ScriptedMode {
    Normal,
    Trickle,               // the answer one byte every 100 ms
    StallAfterHeaders,     // the answer's headers, then nothing
    CloseAfterDocument,    // reads the whole document, then closes
    BrokenBody,            // an answer whose body is no IPP message
    BasicLogin,            // every request needs Basic user:password
    Busy,                  // refuses the first busyJobs jobs as busy, then accepts
    RefuseSecondDocument,  // refuses the second document it is sent
    ListStalls,            // answers every question but the list of printers
};

struct ScriptedServerSetup {
    ScriptedMode mode = ScriptedMode::Normal;
    std::string queue = "scripted";
    std::string user = "teacher";
    std::string password = "chalk";
    int busyJobs = 0;
    int busyStatus = 0x0507;  // server-error-busy
    std::string busyMessage;
};

// A setup of a mode, busy as told, with the defaults for the rest.
inline ScriptedServerSetup setupOf(ScriptedMode mode, int busyJobs = 0, int busyStatus = 0x0507,
                                   std::string busyMessage = {}) {
    ScriptedServerSetup setup;
    setup.mode = mode;
    setup.busyJobs = busyJobs;
    setup.busyStatus = busyStatus;
    setup.busyMessage = std::move(busyMessage);
    return setup;
}

class ScriptedPrintServer {
public:
    explicit ScriptedPrintServer(ScriptedServerSetup setup);
    ~ScriptedPrintServer();
    ScriptedPrintServer(const ScriptedPrintServer&) = delete;
    ScriptedPrintServer& operator=(const ScriptedPrintServer&) = delete;

    // "127.0.0.1:PORT", for cupsSetServer.
    std::string address() const;
    int port() const { return m_port; }

    // Jobs it accepted (answered with a job id), documents it read whole,
    // and requests refused for want of a login.
    int jobsAccepted() const { return m_accepted.load(); }
    int documentsReceived() const { return m_documents.load(); }
    int loginsRefused() const { return m_refusedLogins.load(); }

private:
    // What a request gets: an answer (none when empty), then whether the
    // connection goes on, ends, or is held open in silence until the client
    // goes; a trickling answer is sent a byte every 100 ms.
    enum class Ending { None, Close, Hold };
    struct Reply {
        std::string answer;
        Ending ending = Ending::None;
        bool trickle = false;
    };

    void run();
    void serve(int client);
    Reply answerIpp(const std::string& body);
    Reply answerPrintJob(ipp_t* response);
    void describeQueue(ipp_t* message) const;

    ScriptedServerSetup m_setup;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_documents{0};
    std::atomic<int> m_printJobs{0};
    std::atomic<int> m_refusedLogins{0};
    Wakeup m_wakeup;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};

}  // namespace horomi
