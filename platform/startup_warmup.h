#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/thread_annotations.h"

namespace horomi {

class PdfPictureSet;
class QueueMemory;

// The work the printer starts at once when the program starts, each on a
// thread of its own:
//  - the pictures encoded, so that the first sheet does not wait for it;
//  - the print server's default queue looked up and remembered in the
//    QueueMemory, so that a sheet printed after the server is gone still
//    knows where it would have gone.
// Destroying it waits for the pictures (bounded work of its own), never for
// the server: the lookup is told to give up and left to end by itself, on
// state it shares with no one but this. Made and destroyed on one thread.
class StartupWarmUp {
public:
    // The lookup of the default queue; it gives up once `closing` is true.
    // nullopt: the server has none. Empty: nothing to look up.
    using LookUpDefault =
        std::function<std::optional<std::string>(const std::atomic<bool>& closing)>;

    StartupWarmUp(const PdfPictureSet& pictures, std::shared_ptr<QueueMemory> memory,
                  LookUpDefault lookUp);
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Returns once both are done (each bounded).
    void await();

private:
    // What the detached lookup shares with this object, kept alive by both.
    struct Lookup {
        std::atomic<bool> closing{false};
        Mutex mutex;  // guards done
        std::condition_variable wake;
        bool done GUARDED_BY(mutex) = false;
    };

    std::shared_ptr<Lookup> m_lookup;
    std::thread m_encoding;
};

}  // namespace horomi
