#pragma once

#include <cstddef>
#include <span>

namespace horomi {

// The kind of a document handed to a print queue.
enum class Document {
    Sheet,
    // Completes the sheet sent before it (its answer sheet): sent even once
    // cancel is requested, so that a sheet the server holds never lacks it.
    // Its waits stay bounded; only a wait for room in a full queue ends on
    // cancel.
    AnswerSheet,
};

// Hands documents to one print queue, one at a time, on the thread that
// made it. Not for use from two threads.
class JobSubmitter {
public:
    virtual ~JobSubmitter() = default;

    // Submits a PDF document as one job and returns the job id the queue
    // gave it (above 0). Throws Error, or RunCancelled, when it did not go.
    virtual int submit(std::span<const std::byte> pdf, Document kind) = 0;

    // After a submit that threw: whether the queue had received the whole
    // document, so that it may print.
    virtual bool documentMayPrint() const = 0;
};

}  // namespace horomi
