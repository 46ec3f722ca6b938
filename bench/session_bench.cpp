// How much the print server session costs over the least libcups can do:
// the same in-memory PDF submitted SUBMISSIONS times on one connection, once
// by a bare loop of libcups calls and once through CupsSession.
//
//   session_bench [SUBMISSIONS] [BYTES]
//
// CUPS_SERVER names a private print server (scripts/bench-session.sh starts
// one) whose queue horomi-test is disabled, so that jobs are only queued and
// no backend run is timed. Each way runs five times, alternating; the best run
// of each counts.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <cups/cups.h>

#include "platform/cups_spooler.h"

namespace horomi {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kQueue = "horomi-test";

std::vector<std::byte> documentOf(std::size_t size) {
    std::vector<std::byte> bytes(size);
    const std::string header = "%PDF-1.4\n";
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = i < header.size() ? static_cast<std::byte>(header[i])
                                     : static_cast<std::byte>((i * 7919) % 256);
    }
    return bytes;
}

// The server keeps at most a few hundred jobs: each run starts from none.
void purgeJobs() {
    if (cupsCancelJob2(CUPS_HTTP_DEFAULT, kQueue, CUPS_JOBID_ALL, 1) != IPP_STATUS_OK) {
        throw std::runtime_error(std::string("purging jobs: ") + cupsLastErrorString());
    }
}

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

// The floor: one connection, and per job one Print-Job request written and
// answered, nothing checked beyond the answer's status.
double bareLoop(std::span<const std::byte> pdf, int count) {
    const auto start = SteadyClock::now();
    std::unique_ptr<http_t, HttpClose> http(httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr));
    if (!http) {
        throw std::runtime_error("cannot connect to the print server");
    }
    const std::string resource = std::string("/printers/") + kQueue;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                     ippPort(), "/printers/%s", kQueue);
    for (int i = 0; i < count; ++i) {
        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_PDF);
        http_status_t status = cupsSendRequest(http.get(), request, resource.c_str(),
                                               ippLength(request) + pdf.size());
        if (status == HTTP_STATUS_CONTINUE) {
            status = cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(pdf.data()),
                                          pdf.size());
        }
        ipp_t* response = cupsGetResponse(http.get(), resource.c_str());
        const bool accepted = response != nullptr &&
                              ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
        ippDelete(response);
        ippDelete(request);
        if (!accepted) {
            throw std::runtime_error(std::string("bare loop: ") + cupsLastErrorString());
        }
    }
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double sessionLoop(std::span<const std::byte> pdf, int count) {
    const auto start = SteadyClock::now();
    const std::atomic<bool> cancel{false};
    CupsSession session(kQueue, cancel);
    for (int i = 0; i < count; ++i) {
        session.submit(pdf);
    }
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    const auto bytes = static_cast<std::size_t>(argc > 2 ? std::atol(argv[2]) : 150 * 1024);
    try {
        const std::vector<std::byte> pdf = horomi::documentOf(bytes);
        horomi::bareLoop(pdf, 3);  // warm up the server and the caches
        horomi::sessionLoop(pdf, 3);
        double bare = 1e9;
        double session = 1e9;
        for (int round = 0; round < 5; ++round) {
            horomi::purgeJobs();
            bare = std::min(bare, horomi::bareLoop(pdf, count));
            horomi::purgeJobs();
            session = std::min(session, horomi::sessionLoop(pdf, count));
        }
        std::printf("%d submissions of %zu bytes on one connection\n", count, bytes);
        std::printf("bare libcups loop: %.3f s (%.2f ms per job)\n", bare, bare * 1e3 / count);
        std::printf("CupsSession:       %.3f s (%.2f ms per job)\n", session,
                    session * 1e3 / count);
        std::printf("ratio session / bare: %.2f\n", session / bare);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "session_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
