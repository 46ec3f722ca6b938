#pragma once

#include <cstdint>

#include <QString>

namespace horomi {

// Where a run's sheets go, as its report names them.
enum class SheetDestination { PrintServer, Files };

// How a run's error message ends: how many of the planned sheets reached
// their destination, and how many more may still print because their whole
// document reached the server but its answer did not. Empty when the run
// planned no sheet. A run whose error comes before its first sheet begins
// reports the error alone: no sheet was meant to go yet.
QString sheetsDeliveredNote(std::int32_t planned, std::int32_t done, std::int32_t maybeDelivered,
                            SheetDestination destination);

}  // namespace horomi
