/*
 * Builds the IPP requests for the print server, and the resource paths that go with them. Each
 * request starts in newRequest, which names the connection's user; those about one queue add its
 * URI through queueRequest, and those that read attributes can list the ones wanted through
 * addWanted. Nothing is sent here: the caller gets the Message to send.
 */
#include "platform/cups/requests.h"

#include <array>

namespace horomi::cups {
namespace {

// ippNewRequest already puts in the charset and language, which IPP wants first, so the user name
// follows them.
Message newRequest(ipp_op_t operation, const IppConnection& connection) {
    Message request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 connection.server().user.c_str());
    return request;
}

void addWanted(ipp_t* request, std::initializer_list<const char*> wanted) {
    // With no names the attribute is left out and the server picks what it returns, as for
    // askPrinterSettings.
    if (wanted.size() == 0) {
        return;
    }
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(wanted.size()), nullptr, wanted.begin());
}

// A request about one queue, named by its URI.
Message queueRequest(ipp_op_t operation, const IppConnection& connection,
                     const std::string& queue) {
    Message request = newRequest(operation, connection);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(connection, queue).c_str());
    return request;
}

}  // namespace

std::string printerUri(const IppConnection& connection, const std::string& queue) {
    std::array<char, HTTP_MAX_URI> uri{};
    // Percent-encodes the queue: "lab 2" gives a path of /printers/lab%202. The host is localhost
    // whatever the server; only the port comes from the connection.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                     "localhost", connection.server().port, "/printers/%s", queue.c_str());
    return uri.data();
}

std::string printerResource(const std::string& queue) { return "/printers/" + queue; }

Message defaultQueueRequest(const IppConnection& connection) {
    Message request = newRequest(IPP_OP_CUPS_GET_DEFAULT, connection);
    addWanted(request.get(), {"printer-name"});
    return request;
}

Message printersRequest(const IppConnection& connection) {
    Message request = newRequest(IPP_OP_CUPS_GET_PRINTERS, connection);
    // askPrinterNames reads only printer-name; the rest make this the list question of
    // cupsGetDests, which printerSettingsAnswered tries against its bound.
    addWanted(request.get(),
              {"printer-name", "printer-type", "printer-info", "printer-location",
               "printer-make-and-model", "printer-state", "printer-is-accepting-jobs"});
    return request;
}

Message printerAttributesRequest(const IppConnection& connection, const std::string& queue,
                                 std::initializer_list<const char*> wanted) {
    Message request = queueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, connection, queue);
    addWanted(request.get(), wanted);
    return request;
}

Message printJobRequest(const IppConnection& connection, const std::string& queue) {
    Message request = queueRequest(IPP_OP_PRINT_JOB, connection, queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "");
    // Declares the job's data to be PDF; the document itself is not in this message.
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    return request;
}

// Assembles a whole URI only to take its path back out: for "lab 2" the first call encodes the
// name as lab%202.ppd, and the second decodes it to give /printers/lab 2.ppd. Port 0 leaves the
// port out.
std::string ppdResource(const std::string& queue) {
    std::array<char, HTTP_MAX_URI> ppd{};
    httpAssembleURIf(HTTP_URI_CODING_RESOURCE, ppd.data(), static_cast<int>(ppd.size()), "ipp",
                     nullptr, "localhost", 0, "/printers/%s.ppd", queue.c_str());
    std::array<char, HTTP_MAX_URI> resource{};
    std::array<char, 32> scheme{};
    std::array<char, 256> user{};
    std::array<char, 256> host{};
    int port = 0;
    httpSeparateURI(HTTP_URI_CODING_ALL, ppd.data(), scheme.data(), static_cast<int>(scheme.size()),
                    user.data(), static_cast<int>(user.size()), host.data(),
                    static_cast<int>(host.size()), &port, resource.data(),
                    static_cast<int>(resource.size()));
    return resource.data();
}

}  // namespace horomi::cups
