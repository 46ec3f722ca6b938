/*
 * Talks IPP to the print server, both to print documents and to answer short questions about its
 * queues. CupsSession keeps one link and its queue check between submits, and gives both up after
 * a failure. The free functions open a link of their own for the length of one call. Each path
 * builds a request, exchanges it over the link and judges the status of the answer before reading
 * attributes from it. What a failure becomes depends on the caller: an Error with a message for
 * the user in a submit or defaultQueue, an empty optional or false in most of the yes-or-no
 * questions.
 */
#include "platform/cups_spooler.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <cups/cups.h>

#include "platform/cups_link.h"
#include "printing/error.h"
#include "printing/progress_printer.h"

namespace horomi {
namespace {

using cups::Clock;
using cups::isFailure;
using cups::Link;
using cups::Message;
using cups::newRequest;
using cups::printerUri;
using cups::Server;
using cups::serverWords;
using cups::SigpipeBlock;
using std::chrono::milliseconds;

// Asks for the server's default queue; nullopt when it has none.
std::optional<std::string> askDefault(Link& link) {
    Message request = newRequest(IPP_OP_CUPS_GET_DEFAULT, link);
    const char* const wanted[] = {"printer-name"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                  nullptr, wanted);
    // Posted to "/" because the question concerns the server and not one queue.
    Message response = link.exchange(request.get(), "/", {}, "既定のプリンタの問い合わせ");
    const ipp_status_t status = ippGetStatusCode(response.get());
    // A server without a default queue answers "not found", so this is a result and must be tested
    // before the general failure.
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    if (isFailure(status)) {
        throw Error(link.serverText() + "が既定のプリンタの問い合わせを断りました" +
                    serverWords(response.get()));
    }
    ipp_attribute_t* name = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
    const char* text = name != nullptr ? ippGetString(name, 0, nullptr) : nullptr;
    // A success without a usable name is treated like having no default, so callers do not get an
    // empty queue name.
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

// Refusals that last only until the queue or the server has room again.
bool busyForNow(ipp_t* response) {
    const ipp_status_t status = ippGetStatusCode(response);
    // Busy on the status alone, whatever the message says.
    if (status == IPP_STATUS_ERROR_BUSY || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
        status == IPP_STATUS_ERROR_TOO_MANY_JOBS) {
        return true;
    }
    // All other statuses are final, success included, and submit goes on to read them.
    if (status != IPP_STATUS_ERROR_NOT_POSSIBLE) {
        return false;
    }
    // CUPS refuses a job past its limit of active jobs with "not possible"
    // and these words.
    std::string words;
    // The message is optional in an answer; when it is missing the words stay empty and the
    // refusal counts as final.
    if (ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT)) {
        const char* text = ippGetString(message, 0, nullptr);
        words = text != nullptr ? text : "";
    }
    // Lowered for a comparison that ignores case. Taking unsigned char keeps bytes above 127 from
    // reaching std::tolower as negative values, which is undefined.
    std::transform(words.begin(), words.end(), words.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Two phrases, since "too many active jobs" does not contain "too many jobs".
    return words.find("too many active jobs") != std::string::npos ||
           words.find("too many jobs") != std::string::npos;
}

// Sets a flag for as long as it lives.
class FlagWhile {
public:
    // The flag belongs to the caller and must outlive this object. Null means that no one watches,
    // and both ends then do nothing.
    explicit FlagWhile(std::atomic<bool>* flag) : m_flag(flag) {
        if (m_flag != nullptr) {
            m_flag->store(true);
        }
    }
    // Runs on a return as well as on a throw, so the flag cannot stay up after a refusal or a
    // cancel ends the wait.
    ~FlagWhile() {
        if (m_flag != nullptr) {
            m_flag->store(false);
        }
    }
    FlagWhile(const FlagWhile&) = delete;
    FlagWhile& operator=(const FlagWhile&) = delete;

private:
    std::atomic<bool>* m_flag;
};

// The queue's name without its instance ("name/instance"). A plain loop:
// GCC 12 at -O3 takes string::find here for a read past any object.
std::string withoutInstance(const std::string& queue) {
    // "office/duplex" gives "office", and "office" stays as it is. Text that begins with a slash
    // gives an empty name.
    std::string name;
    for (const char c : queue) {
        if (c == '/') {
            break;
        }
        name += c;
    }
    return name;
}

}  // namespace

// The state of a session and the steps of a submit. The members are built in the order they are
// declared, and several need an earlier one: name needs queue, link needs options, and uri needs
// both link and name. The link is given the address of options.askLogin, and cancel is a pointer
// to the caller's flag, so both must live as long as the link.
struct CupsSession::Impl {
    Impl(std::string queueText, const std::atomic<bool>& cancelFlag, SessionOptions sessionOptions)
        : options(std::move(sessionOptions)),
          queue(std::move(queueText)),
          name(withoutInstance(queue)),
          cancel(&cancelFlag),
          link(Server{}, cancelFlag, options.timeouts, &options.askLogin),
          resource("/printers/" + name),
          uri(printerUri(link, name)) {}

    // Names the queue as the caller gave it, instance included, while requests use the bare name.
    std::string queueText() const { return "プリンタ「" + queue + "」"; }

    // words: the server's reason in brackets, or empty.
    [[noreturn]] void notAccepting(const std::string& words) {
        throw Error(queueText() + "は印刷ジョブを受け付けていません" + words);
    }
    [[noreturn]] void notFound() { throw Error(queueText() + "が見つかりません"); }

    // Asks whether the queue exists and accepts jobs.
    void checkQueue() {
        Message request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.c_str());
        // Just what the decision below needs: whether jobs are taken, and the server's reason if
        // they are not.
        const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                      nullptr, wanted);
        Message response =
            link.exchange(request.get(), resource.c_str(), {}, queueText() + "の問い合わせ");
        const ipp_status_t status = ippGetStatusCode(response.get());
        // Comes before the general failure, which would otherwise report a missing queue as a
        // refused question.
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            notFound();
        }
        if (isFailure(status)) {
            throw Error(link.serverText() + "が" + queueText() + "の問い合わせを断りました" +
                        serverWords(response.get()));
        }
        ipp_attribute_t* accepting =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        // Only a clear "no" stops the run. If the attribute is absent, the job is sent and its own
        // answer decides.
        if (accepting != nullptr && !ippGetBoolean(accepting, 0)) {
            std::string words;
            if (ipp_attribute_t* message =
                    ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
                const char* text = ippGetString(message, 0, nullptr);
                if (text != nullptr && *text != '\0') {
                    // Bracketed here because notAccepting appends the words directly to its
                    // sentence.
                    words = "（" + std::string(text) + "）";
                }
            }
            notAccepting(words);
        }
    }

    // Waits `pause` unless cancel comes first.
    void pauseFor(milliseconds pause) {
        // A fixed end on the clock, so that sleeps which run long do not add up over the slices.
        const auto end = Clock::now() + pause;
        while (Clock::now() < end) {
            if (cancel->load()) {
                throw RunCancelled();
            }
            // A 1 second pause with a poll of 200 ms is slept in about five slices, with a look at
            // cancel before each. The extra millisecond makes up for the cast rounding down, which
            // would turn the last fraction into a sleep of zero and a busy loop.
            std::this_thread::sleep_for(std::min(
                options.timeouts.poll,
                std::chrono::duration_cast<milliseconds>(end - Clock::now() + milliseconds(1))));
        }
    }

    int submit(std::span<const std::byte> pdf, Document kind) {
        // A companion goes even once cancel is requested.
        link.watchCancel(kind == Document::Companion ? kNeverCancelled : *cancel);
        // Stops a sheet before anything is sent, even the queue check.
        if (kind == Document::Sheet && cancel->load()) {
            throw RunCancelled();
        }
        // Set only after checkQueue returns, so a check that throws is made again by the next
        // submit.
        if (!checked) {
            checkQueue();
            checked = true;
        }
        // Built at the first busy answer and not replaced later, so the flag does not flicker
        // between tries.
        std::optional<FlagWhile> waiting;
        // Local to the call: one document's long wait does not lengthen the first pause of the
        // next.
        milliseconds pause = options.firstPause;
        for (;;) {
            // A fresh request for each try; the whole document goes out again with it.
            Message request = newRequest(IPP_OP_PRINT_JOB, link);
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uri.c_str());
            // The job has an empty name, like the document.
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "");
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format",
                         nullptr, CUPS_FORMAT_PDF);
            Message response =
                link.exchange(request.get(), resource.c_str(), pdf, "印刷データの送信");
            // Must precede the busy test and the throws below. They all happen after an answer
            // came, and the public submit then asks the link whether the body was sent.
            link.answered();
            if (busyForNow(response.get())) {
                // The queue is full for now: wait for room, and stop only on cancel.
                if (!waiting) {
                    waiting.emplace(options.waitingForRoom);
                }
                pauseFor(pause);
                // Doubles up to the limit: by default 1, 2, 4, 8 and then 10 seconds, where 16
                // would be next. There is no limit on the number of tries.
                pause = std::min(pause * 2, options.longestPause);
                continue;
            }
            const ipp_status_t status = ippGetStatusCode(response.get());
            if (status == IPP_STATUS_ERROR_NOT_FOUND) {
                notFound();
            }
            // The queue may have stopped accepting jobs since checkQueue, which is not repeated
            // before each document, so the same message is needed here.
            if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
                notAccepting(serverWords(response.get()));
            }
            if (isFailure(status)) {
                throw Error(queueText() + "が印刷ジョブを受け付けませんでした" +
                            serverWords(response.get()));
            }
            ipp_attribute_t* job = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
            // Job ids are positive. A success without one is reported as an error, so a returned
            // id can be relied on to name a job.
            if (job == nullptr || ippGetInteger(job, 0) <= 0) {
                throw Error(link.serverText() + "が印刷ジョブの番号を返しませんでした");
            }
            return ippGetInteger(job, 0);
        }
    }

    // Keep this order when adding members: the constructor's initializers follow it and not the
    // order they are written in.
    SessionOptions options;
    std::string queue;  // as given, for messages
    std::string name;   // without the instance
    const std::atomic<bool>* cancel;
    Link link;
    std::string resource;
    std::string uri;
    // True from a passed check until a submit fails.
    bool checked = false;
    bool mayPrint = false;  // the last failed document reached the server whole
};

CupsSession::CupsSession(std::string queue, const std::atomic<bool>& cancel, SessionOptions options)
    : m_impl(std::make_unique<Impl>(std::move(queue), cancel, std::move(options))) {}

// For callers that set only the bounds: no login is offered, no flag is raised, and the pauses
// keep their defaults.
CupsSession::CupsSession(std::string queue, const std::atomic<bool>& cancel,
                         const Timeouts& timeouts)
    : CupsSession(std::move(queue), cancel, [&timeouts] {
          SessionOptions options;
          options.timeouts = timeouts;
          return options;
      }()) {}

CupsSession::~CupsSession() = default;

int CupsSession::submit(std::span<const std::byte> pdf, Document kind) {
    // Outlives the try block, so it also covers the drop() calls in the handlers.
    SigpipeBlock sigpipe;
    // A submit that succeeds leaves this false.
    m_impl->mayPrint = false;
    try {
        return m_impl->submit(pdf, kind);
    } catch (const Error& error) {
        // Whatever failed, the next submit starts afresh and asks again.
        m_impl->mayPrint = m_impl->link.bodySent();
        m_impl->checked = false;
        // Only after bodySent() has been read, since that question is about the connection being
        // given up here. Dropping it also keeps a late answer to this job from being read as the
        // answer to the next.
        m_impl->link.drop();
        // Puts the user's sentence in front of the cause; the caller sees a plain Error whatever
        // class was thrown inside.
        throw Error(std::string("印刷ジョブを送信できませんでした: ") + error.what());
    } catch (const RunCancelled&) {
        // A cancel can come after the last byte went out, so the document may print in this case
        // too.
        m_impl->mayPrint = m_impl->link.bodySent();
        m_impl->checked = false;
        m_impl->link.drop();
        throw;
    }
}

bool CupsSession::documentMayPrint() const { return m_impl->mayPrint; }

// For quick questions: nothing can cancel it but its bounds, and it offers no login.
std::optional<std::string> defaultQueue(const Timeouts& timeouts) {
    return defaultQueue(timeouts, kNeverCancelled);
}

std::optional<std::string> defaultQueue(const Timeouts& timeouts, const std::atomic<bool>& cancel,
                                        const AskLogin& askLogin) {
    SigpipeBlock sigpipe;
    // The link holds the address of askLogin, which is sound because it ends with this call.
    Link link(Server{}, cancel, timeouts, &askLogin);
    return askDefault(link);
}

// Three answers: true when the server describes the queue, false only when it says "not found",
// and nullopt when nothing certain is known. Callers must not read nullopt as a missing queue.
std::optional<bool> queueExists(const std::string& queue, const Timeouts& timeouts,
                                const std::atomic<bool>& cancel, const AskLogin& askLogin) {
    SigpipeBlock sigpipe;
    Link link(Server{}, cancel, timeouts, &askLogin);
    const std::string name = withoutInstance(queue);
    Message request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(link, name).c_str());
    // The smallest attribute to ask for. Its value is not read, since the status alone tells
    // whether the queue exists.
    const char* const wanted[] = {"printer-name"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                  nullptr, wanted);
    const std::string resource = "/printers/" + name;
    try {
        const Message response =
            link.exchange(request.get(), resource.c_str(), {}, "プリンタの問い合わせ");
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            return false;
        }
        // Another refusal, such as a busy server, says nothing about the queue, so it does not
        // become false.
        return isFailure(status) ? std::nullopt : std::optional<bool>(true);
    } catch (const Error&) {
        if (link.refused()) {
            throw;  // a login declined or refused: asking again would only ask again
        }
        return std::nullopt;
    }
}

bool printServerAnswers(milliseconds bound) {
    SigpipeBlock sigpipe;
    // The poll is at most 50 ms but not longer than the bound itself: a bound of 500 ms polls
    // every 50, a bound of 20 ms every 20.
    Link link(Server{}, kNeverCancelled, Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    // Connecting and asking have separate bounds, which together could take twice `bound`; the
    // common end holds both to it.
    link.endAllBy(Clock::now() + bound);
    // Any answer will do, a refusal included.
    Message request = newRequest(IPP_OP_CUPS_GET_DEFAULT, link);
    try {
        // The answer is not looked at: returning without a throw is the proof.
        link.exchange(request.get(), "/", {}, "問い合わせ");
        return true;
    } catch (const Error&) {
        // An Error after a refusal still means that a server was there to refuse; a timeout or a
        // failed connection gives false.
        return link.refused();
    }
}

namespace {

// More printers than a school's server lists: past this the list is taken
// as not answered.
constexpr std::size_t kMostPrinters = 64;

// The names of the server's printers, as cupsGetDests asks for them; none
// when the server refuses the list.
std::optional<std::vector<std::string>> askPrinterNames(Link& link) {
    Message request = newRequest(IPP_OP_CUPS_GET_PRINTERS, link);
    // The full list matters although only the names are used: the test should cost the server what
    // the real question will.
    const char* const listed[] = {"printer-name",
                                  "printer-type",
                                  "printer-info",
                                  "printer-location",
                                  "printer-make-and-model",
                                  "printer-state",
                                  "printer-is-accepting-jobs"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(listed)), nullptr, listed);
    Message response = link.exchange(request.get(), "/", {}, "プリンタの一覧の問い合わせ");
    const ipp_status_t status = ippGetStatusCode(response.get());
    // "Not found" is taken as a server without printers and gives an empty list, which differs
    // from the nullopt of a refusal.
    if (isFailure(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // The position of the search is kept inside the response, so the loop body must not look up
    // other attributes in it.
    for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
         a != nullptr; a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
        const char* text = ippGetString(a, 0, nullptr);
        // An empty name would lead to questions about no printer at all.
        if (text != nullptr && *text != '\0') {
            names.emplace_back(text);
        }
    }
    return names;
}

// What cupsGetNamedDest and cupsGetPPD ask about one printer: its
// attributes and its PPD file (a queue without one answers "not found").
void askPrinterSettings(Link& link, const std::string& name) {
    Message attributes = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, link);
    ippAddString(attributes.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(link, name).c_str());
    const std::string resource = "/printers/" + name;
    // Neither the status nor the attributes are read. What counts is that an answer comes in time;
    // otherwise exchange throws and ends the whole test.
    link.exchange(attributes.get(), resource.c_str(), {}, "プリンタの問い合わせ");
    char ppd[HTTP_MAX_URI];
    // Builds a URI only to encode the name and take the path back out below. "a b" becomes
    // "/printers/a%20b.ppd" here and "/printers/a b.ppd" in resourcePart. The scheme, host and
    // port are fillers that are not used for connecting.
    httpAssembleURIf(HTTP_URI_CODING_RESOURCE, ppd, sizeof(ppd), "ipp", nullptr, "localhost", 0,
                     "/printers/%s.ppd", name.c_str());
    char resourcePart[HTTP_MAX_URI];
    char scheme[32];
    char user[256];
    char host[256];
    int port = 0;
    httpSeparateURI(HTTP_URI_CODING_ALL, ppd, scheme, sizeof(scheme), user, sizeof(user), host,
                    sizeof(host), &port, resourcePart, sizeof(resourcePart));
    link.fetch(resourcePart, "プリンタの設定の問い合わせ");
}

}  // namespace

// Rehearses the dialog's questions under one bound, on one link. For ten printers that makes 22
// requests: the default, the list, and two for each printer.
bool printerSettingsAnswered(milliseconds bound) {
    SigpipeBlock sigpipe;
    Link link(Server{}, kNeverCancelled, Timeouts{bound, bound, std::min(bound, milliseconds(50))});
    // One end for the whole series. The bounds of the link start anew with each request, so many
    // slow answers could otherwise add up far past `bound`.
    link.endAllBy(Clock::now() + bound);
    try {
        // cupsGetDests: the default and the list of printers.
        askDefault(link);
        const std::optional<std::vector<std::string>> names = askPrinterNames(link);
        // Exactly 64 printers are still asked about; 65 give false without further questions.
        if (!names || names->size() > kMostPrinters) {
            return false;
        }
        for (const std::string& name : *names) {
            askPrinterSettings(link, name);
        }
        // Also reached with an empty list, when there is nothing more to ask.
        return true;
    } catch (const Error&) {
        // A server that wants a login for the list refuses Qt's questions as
        // quickly (libcups asks no one on the window's thread).
        return link.refused();
    }
}

}  // namespace horomi
