/*
 * Picks the closing sentence of a run's error message by destination and counts, and has wording
 * fill in the numbers.
 */
#include "app/sheets_delivered_note.h"

#include <algorithm>

#include "messages/cause.h"
#include "messages/wording.h"

namespace horomi {

QString sheetsDeliveredNote(std::int32_t planned, std::int32_t done, std::int32_t maybeDelivered,
                            SheetDestination destination) {
    if (planned <= 0) {
        return {};
    }
    // Relies on the check above, since std::clamp needs its bounds in order; done 5 of planned 3
    // becomes 3.
    done = std::clamp(done, 0, planned);
    Cause cause = Cause::SentToServer;
    if (destination == SheetDestination::Files) {
        cause = Cause::WrittenToFiles;
    } else if (maybeDelivered > 0) {
        cause = Cause::SentToServerSomeMayPrint;
    }
    return QString::fromStdString(
        wording(cause, {.count = maybeDelivered, .planned = planned, .done = done}));
}

}  // namespace horomi
