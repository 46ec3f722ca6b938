#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace horomi {

class PdfPictureSet;
class QueueMemory;

// The work the printer starts when the program starts, on one thread of its
// own, one after the other:
//  - the pictures encoded, so that the first sheet does not wait for it;
//  - the print server's default queue looked up and remembered in the
//    QueueMemory, so that a sheet printed after the server has gone still
//    knows where it would have gone, and says that the server has gone
//    rather than that there is no printer.
// Destroying it tells the lookup to give up and waits for the thread: the
// encoding is bounded work of its own, and the lookup ends within one poll
// of its bounds once told. Made and destroyed on one thread; the memory
// outlives it.
class StartupWarmUp {
public:
    // The lookup of the default queue; it gives up once `closing` is true.
    // nullopt: the server has none. Empty: nothing to look up.
    using LookUpDefault =
        std::function<std::optional<std::string>(const std::atomic<bool>& closing)>;

    StartupWarmUp(const PdfPictureSet& pictures, QueueMemory& memory, LookUpDefault lookUp);
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Returns once both are done (each bounded).
    void await();

private:
    std::atomic<bool> m_closing{false};
    std::thread m_thread;  // last: it reads m_closing at once
};

}  // namespace horomi
