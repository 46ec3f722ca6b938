#pragma once

// The least libcups can do to queue documents, as a floor for our own
// submission to measure against, and the clearing of the queue between
// measurements. The print server is the one the environment names
// (CUPS_SERVER); its queue horomi-test should be disabled, so that jobs are
// only queued and no backend run is timed.

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include <cups/cups.h>

namespace horomi::bench {

inline constexpr const char* kBenchQueue = "horomi-test";

// The server keeps at most a few hundred jobs: each measurement starts from
// none.
inline void purgeJobs() {
    if (cupsCancelJob2(CUPS_HTTP_DEFAULT, kBenchQueue, CUPS_JOBID_ALL, 1) != IPP_STATUS_OK) {
        throw std::runtime_error(std::string("purging jobs: ") + cupsLastErrorString());
    }
}

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

// One connection, and per document one Print-Job request written and
// answered, nothing checked beyond the answer's status. Returns the seconds
// from before connecting until the last answer.
inline double bareLoop(std::span<const std::byte> pdf, int count) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<http_t, HttpClose> http(httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr));
    if (!http) {
        throw std::runtime_error("cannot connect to the print server");
    }
    const std::string resource = std::string("/printers/") + kBenchQueue;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", kBenchQueue);
    for (int i = 0; i < count; ++i) {
        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_PDF);
        http_status_t status =
            cupsSendRequest(http.get(), request, resource.c_str(), ippLength(request) + pdf.size());
        if (status == HTTP_STATUS_CONTINUE) {
            status = cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(pdf.data()),
                                          pdf.size());
        }
        ipp_t* response = cupsGetResponse(http.get(), resource.c_str());
        const bool accepted =
            response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
        ippDelete(response);
        ippDelete(request);
        if (!accepted) {
            throw std::runtime_error(std::string("bare loop: ") + cupsLastErrorString());
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace horomi::bench
