#include "platform/testing/print_server_answers.h"

#include <algorithm>

#include "platform/cups/link.h"
#include "platform/cups/requests.h"
#include "printing/error.h"
#include "printing/progress_printer.h"

namespace horomi {

bool printServerAnswers(std::chrono::milliseconds bound) {
    using std::chrono::milliseconds;
    const cups::SigpipeBlock sigpipe;
    cups::Link link(cups::Server{}, kNeverCancelled,
                    Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    link.endAllBy(cups::Clock::now() + bound);
    const cups::Message request = cups::defaultQueueRequest(link);
    try {
        link.exchange(request.get(), "/", {}, {.request = Request::DefaultQueue});
        return true;
    } catch (const Error&) {
        return link.refused();
    }
}

}  // namespace horomi
