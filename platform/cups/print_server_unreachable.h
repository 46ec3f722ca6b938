#pragma once

#include "printing/error.h"

namespace horomi {

// No print server runs where the settings point: nothing listens there, or
// it refused the connection. Thrown by the connection (platform/cups/ipp_connection.h)
// before any request was sent.
class PrintServerUnreachable : public Error {
public:
    using Error::Error;
};

}  // namespace horomi
