#include "platform/cups/questions.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <cups/cups.h>

#include "platform/cups/ipp_connection.h"
#include "platform/cups/requests.h"
#include "platform/queue_name.h"
#include "printing/error.h"
#include "printing/run_progress.h"

namespace horomi {
namespace {

using cups::IppConnection;
using cups::isFailure;
using cups::Message;
using cups::ServerAddress;
using cups::serverWords;
using cups::SigpipeBlock;
using std::chrono::milliseconds;

// More printers than a school's server lists: past this the list is taken
// as not answered.
constexpr std::size_t kMostPrinters = 64;

// Asks for the server's default queue; nullopt when it has none.
std::optional<std::string> askDefault(IppConnection& connection) {
    Message request = cups::defaultQueueRequest(connection);
    Message response =
        connection.exchange(request.get(), "/", {}, {.request = Request::DefaultQueue});
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    if (isFailure(status)) {
        throw Error(Cause::DefaultQuestionRefused,
                    {.server = connection.server().name(), .words = serverWords(response.get())});
    }
    ipp_attribute_t* name = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
    const char* text = name != nullptr ? ippGetString(name, 0, nullptr) : nullptr;
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

// The names of the server's printers, as cupsGetDests asks for them; none
// when the server refuses the list.
std::optional<std::vector<std::string>> askPrinterNames(IppConnection& connection) {
    Message request = cups::printersRequest(connection);
    Message response = connection.exchange(request.get(), "/", {}, {.request = Request::QueueList});
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (isFailure(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
         a != nullptr; a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
        const char* text = ippGetString(a, 0, nullptr);
        if (text != nullptr && *text != '\0') {
            names.emplace_back(text);
        }
    }
    return names;
}

// What cupsGetNamedDest and cupsGetPPD ask about one printer: its
// attributes and its PPD file (a queue without one answers "not found").
void askPrinterSettings(IppConnection& connection, const std::string& name) {
    Message attributes = cups::printerAttributesRequest(connection, name, {});
    connection.exchange(attributes.get(), cups::printerResource(name).c_str(), {},
                        {.request = Request::Printer});
    connection.fetch(cups::ppdResource(name).c_str(), {.request = Request::PrinterSettings});
}

}  // namespace

std::optional<std::string> defaultQueue(const Timeouts& timeouts, const std::atomic<bool>& cancel,
                                        const AskLogin& askLogin) {
    SigpipeBlock sigpipe;
    IppConnection connection(ServerAddress{}, cancel, timeouts, &askLogin);
    return askDefault(connection);
}

std::optional<bool> queueExists(const std::string& queue, const Timeouts& timeouts,
                                const std::atomic<bool>& cancel, const AskLogin& askLogin) {
    SigpipeBlock sigpipe;
    IppConnection connection(ServerAddress{}, cancel, timeouts, &askLogin);
    const std::string name = queueWithoutInstance(queue);
    Message request = cups::printerAttributesRequest(connection, name, {"printer-name"});
    try {
        const Message response = connection.exchange(
            request.get(), cups::printerResource(name).c_str(), {}, {.request = Request::Printer});
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            return false;
        }
        return isFailure(status) ? std::nullopt : std::optional<bool>(true);
    } catch (const Error&) {
        if (connection.refused()) {
            throw;  // a login declined or refused: asking again would only ask again
        }
        return std::nullopt;
    }
}

bool printerSettingsAnswered(milliseconds bound) {
    SigpipeBlock sigpipe;
    IppConnection connection(ServerAddress{}, kNeverCancelled,
                             Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    connection.endAllBy(SteadyClock::now() + bound);
    try {
        // cupsGetDests: the default and the list of printers.
        askDefault(connection);
        const std::optional<std::vector<std::string>> names = askPrinterNames(connection);
        if (!names || names->size() > kMostPrinters) {
            return false;
        }
        for (const std::string& name : *names) {
            askPrinterSettings(connection, name);
        }
        return true;
    } catch (const Error&) {
        // A server that wants a login for the list refuses Qt's questions as
        // quickly (libcups asks no one on the window's thread).
        return connection.refused();
    }
}

}  // namespace horomi
