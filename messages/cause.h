#pragma once

#include <cstdint>
#include <string>

namespace horomi {

// What failed, one value per message the user can read. The wording of each
// is in messages/wording.cpp, and nowhere else.
enum class Cause : std::uint8_t {
    // Words that are not ours (a test's, or an outside library's), shown as
    // they stand.
    Words,
    Unexpected,
    OutOfMemory,
    Cancelled,
    // The browser page's own failures: a sheet picture that did not load, a
    // worker that ended in the middle of its work.
    PicturesNotLoaded,
    WorkStopped,

    // A job of a printer.
    JobAlreadyOpen,
    JobNotOpen,
    JobNotStarted,
    JobNotSent,
    JobNotSentBecause,
    UnknownPicture,

    // Pictures and PDF.
    NoSuchPicture,
    JpegNoData,
    JpegEmpty,
    JpegTooLarge,
    JpegUnreadable,
    PictureUnreadable,
    PictureBadDepth,
    PictureNotCompressed,
    PictureNotPrintable,
    PdfCompressionNotStarted,
    PdfNotCompressed,
    BadPaperSize,
    PdfNotSaved,

    // The recorded pages of a press.
    PageLimit,
    PaperChangedSinceRecorded,
    AnswerSheetNotPrinted,
    NoSuchButton,
    NoSuchPage,
    NoSuchPaper,
    NothingToPrint,

    // Files and queues.
    FileNotWritable,
    NoDefaultPrinter,
    KeptQueueGone,
    QueueNotAccepting,
    QueueNotFound,
    QueueQuestionRefused,
    JobRefused,
    NoJobId,
    DefaultQuestionRefused,

    // The print server and its connection.
    ServerNameUnknown,
    ConnectTimedOut,
    NoSocket,
    ConnectRefused,
    NotConnected,
    LookupTimedOut,
    LoginDeclined,
    LoginRefused,
    LoginAsked,
    LoginAskedAgain,
    RequestRefused,
    TimedOutAfterDocument,
    UnreadableAfterDocument,
    DroppedAfterDocument,
    RequestTimedOut,
    UnreadableAnswer,
    CommunicationFailed,
    DroppedDuringRequest,

    // How far a run came, after its failure.
    WrittenToFiles,
    SentToServer,
    SentToServerSomeMayPrint,
};

// What was asked of the print server when it failed.
enum class Request : std::uint8_t {
    None,
    Queue,  // whether ErrorDetails::queue exists and accepts jobs
    SendDocument,
    DefaultQueue,
    QueueList,
    Printer,
    PrinterSettings,
};

// The details of a failure; each cause's wording reads the ones it names.
struct ErrorDetails {
    std::string server = {};  // the print server, as its name reads
    std::string queue = {};
    std::string file = {};
    std::string paper = {};
    std::string words = {};   // the server's or the system's own words
    std::string detail = {};  // a message already worded, that this one wraps
    Request request = Request::None;
    std::int64_t milliseconds = 0;
    std::int64_t number = 0;  // the button, page, picture or sheet named
    std::int64_t count = 0;
    std::int64_t planned = 0;
    std::int64_t done = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int systemError = 0;  // errno; 0 when the system gave none
};

}  // namespace horomi
