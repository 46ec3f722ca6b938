#include "platform/queue_lookup.h"

#if HOROMI_USE_CUPS
#include <cups/cups.h>

#include <memory>
#else
#include <QPrinterInfo>
#include <QString>
#endif

namespace horomi {

#if HOROMI_USE_CUPS
std::optional<bool> printServerHasQueue(const std::string& queue, std::chrono::milliseconds bound) {
    const std::string name = queue.substr(0, queue.find('/'));
    const int msec = static_cast<int>(bound.count());
    std::unique_ptr<http_t, decltype(&httpClose)> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec,
                     nullptr),
        &httpClose);
    if (!http) {
        return std::nullopt;
    }
    // Without a callback the answer is given up once the bound passes.
    httpSetTimeout(http.get(), static_cast<double>(msec) / 1000.0, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // The name goes into the request as data, escaped: any text is safe.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(
        cupsDoRequest(http.get(), request, "/"), &ippDelete);
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        return false;
    }
    if (response && status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        return true;
    }
    return std::nullopt;
}
#else
std::optional<bool> printServerHasQueue(const std::string& queue, std::chrono::milliseconds) {
    // The system's spooler answers from this machine.
    const QString name = QString::fromStdString(queue.substr(0, queue.find('/')));
    return QPrinterInfo::availablePrinterNames().contains(name);
}
#endif

}  // namespace horomi
