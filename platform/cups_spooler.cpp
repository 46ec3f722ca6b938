#include "platform/cups_spooler.h"

#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include <cups/cups.h>

#include "printing/error.h"

namespace horomi {
namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestFree>;

[[noreturn]] void fail(const std::string& detail) {
    throw Error("印刷ジョブを送信できませんでした: " + detail);
}

std::string lastCupsError() {
    const char* text = cupsLastErrorString();
    if (text != nullptr && *text != '\0') {
        return text;
    }
    return ippErrorString(cupsLastError());
}

bool isFailure(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

Connection connect() {
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 30000, nullptr));
    if (!http) {
        // libcups has closed the socket by now, so errno no longer tells why.
        fail(std::string("印刷サーバ「") + cupsServer() + "」に接続できません");
    }
    return http;
}

// Cancels on a connection of its own: the one the failure happened on may
// be in the middle of a request.
void cancelJob(const std::string& queue, int job) noexcept {
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 30000, nullptr));
    if (http) {
        cupsCancelJob2(http.get(), queue.c_str(), job, 1);
    }
}

void sendDocument(http_t* http, const std::string& queue, int job, std::ifstream& document) {
    if (cupsStartDocument(http, queue.c_str(), job, nullptr, CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        fail(lastCupsError());
    }
    std::vector<char> buffer(64 * 1024);
    bool written = true;
    while (written && document) {
        document.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(document.gcount());
        if (count > 0) {
            written = cupsWriteRequestData(http, buffer.data(), count) == HTTP_STATUS_CONTINUE;
        }
    }
    // Finishing also collects the server's answer, which says why a write failed.
    const ipp_status_t status = cupsFinishDocument(http, queue.c_str());
    if (!written || isFailure(status)) {
        fail(lastCupsError());
    }
    if (!document.eof()) {
        fail("印刷データを読めません");
    }
}

}  // namespace

int submitPdfJob(const std::string& queue, const std::filesystem::path& pdf) {
    std::ifstream document(pdf, std::ios::binary);
    if (!document) {
        fail("印刷データを読めません");
    }

    const std::size_t slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance =
        slash == std::string::npos ? std::string() : queue.substr(slash + 1);

    Connection http = connect();
    Destination destination(
        cupsGetNamedDest(http.get(), name.c_str(), instance.empty() ? nullptr : instance.c_str()));
    if (!destination) {
        const ipp_status_t status = cupsLastError();
        if (isFailure(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
            fail(lastCupsError());
        }
        fail("プリンタ「" + queue + "」が見つかりません");
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", destination->num_options, destination->options);
    if (accepting != nullptr && std::string_view(accepting) == "false") {
        fail("プリンタ「" + queue + "」は印刷ジョブを受け付けていません");
    }

    // The job has an empty name, like the document.
    const int job = cupsCreateJob(http.get(), name.c_str(), "", 0, nullptr);
    if (job == 0) {
        fail(lastCupsError());
    }
    try {
        sendDocument(http.get(), name, job, document);
    } catch (...) {
        http.reset();
        cancelJob(name, job);
        throw;
    }
    return job;
}

}  // namespace horomi
