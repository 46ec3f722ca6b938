#pragma once

#include <initializer_list>
#include <string>

#include "platform/cups/ipp_connection.h"

namespace horomi::cups {

// Every request the program sends to the print server, each built here
// only, in the name of the connection's user. A queue is named without its
// instance (queueWithoutInstance).

// The queue's URI as the server names its printers, and the resource its
// requests are posted to.
std::string printerUri(const IppConnection& connection, const std::string& queue);
std::string printerResource(const std::string& queue);

// The server's default queue: its name only.
Message defaultQueueRequest(const IppConnection& connection);
// The server's printers, with what cupsGetDests asks of each.
Message printersRequest(const IppConnection& connection);
// The queue's attributes: those wanted, or all of them when none is named.
Message printerAttributesRequest(const IppConnection& connection, const std::string& queue,
                                 std::initializer_list<const char*> wanted);
// A job of one PDF document, with an empty name like the document's.
Message printJobRequest(const IppConnection& connection, const std::string& queue);

// The resource of the queue's PPD file, as cupsGetPPD fetches it.
std::string ppdResource(const std::string& queue);

}  // namespace horomi::cups
