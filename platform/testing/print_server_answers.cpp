/*
 * Sends the print server one question, its default queue, over a connection held to the caller's
 * bound, and turns the outcome into a yes or no.
 */
#include "platform/testing/print_server_answers.h"

#include <algorithm>

#include "platform/cups/ipp_connection.h"
#include "platform/cups/requests.h"
#include "printing/error.h"
#include "printing/run_progress.h"

namespace horomi {

bool printServerAnswers(std::chrono::milliseconds bound) {
    using std::chrono::milliseconds;
    const cups::SigpipeBlock sigpipe;
    cups::IppConnection connection(cups::ServerAddress{}, kNeverCancelled,
                                   Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    // The three bounds above limit single steps and could add up; this deadline holds them
    // together.
    connection.endAllBy(SteadyClock::now() + bound);
    const cups::Message request = cups::defaultQueueRequest(connection);
    try {
        connection.exchange(request.get(), "/", {}, {.request = Request::DefaultQueue});
        return true;
    } catch (const Error&) {
        return connection.refused();
    }
}

}  // namespace horomi
