/*
 * Asks whether a print queue still exists: through libcups, with the run's bounds, cancel flag and
 * login callback, or in a build without it from Qt's list of installed printers.
 */
#include "platform/queue_lookup.h"

#if HOROMI_USE_CUPS
#include "platform/cups/questions.h"
#else
#include <QPrinterInfo>
#include <QString>

#include "platform/queue_name.h"
#endif

namespace horomi {

#if HOROMI_USE_CUPS
std::optional<bool> printServerHasQueue(const std::string& queue, const std::atomic<bool>& cancel,
                                        const AskLogin& askLogin) {
    return queueExists(queue, kRunTimeouts, cancel, askLogin);
}
#else
std::optional<bool> printServerHasQueue(const std::string& queue, const std::atomic<bool>&,
                                        const AskLogin&) {
    // The system's spooler answers from this machine.
    const QString name = QString::fromStdString(queueWithoutInstance(queue));
    // For "office/draft" the list is searched for "office". This branch answers true or false,
    // never nullopt.
    return QPrinterInfo::availablePrinterNames().contains(name);
}
#endif

}  // namespace horomi
