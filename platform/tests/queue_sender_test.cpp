#include "platform/queue_sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "printing/error.h"
#include "printing/print_worksheets.h"

namespace horomi {
namespace {

// What a fake queue does with each document it is handed, in turn.
enum class Outcome { Accept, Refuse, RefuseAfterWhole };

// A print queue in memory, shared by the test and the sender's submitter.
// Like a real session, a sheet submitted once cancel is set is refused with
// RunCancelled, while one under way when it is set still goes; an answer
// sheet goes all the same.
struct FakeQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Outcome> outcomes;  // by submit, Accept past the end
    std::vector<std::string> jobs;  // what it took, as "S1" / "A1"
    std::vector<int> accepted;      // as the sender reported them
    int mayPrint = 0;               // as the sender reported them
    int calls = 0;
    bool held = false;  // submit waits while true
    bool lastWhole = false;
    std::atomic<bool> cancel{false};

    void hold(bool on) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            held = on;
        }
        wake.notify_all();
    }
    // Waits until `count` submits have begun.
    void awaitCalls(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return calls >= count; });
    }
};

class FakeSubmitter final : public JobSubmitter {
public:
    explicit FakeSubmitter(FakeQueue& queue) : m_queue(queue) {}

    int submit(std::span<const std::byte> pdf, Document kind) override {
        std::unique_lock<std::mutex> lock(m_queue.mutex);
        const int call = m_queue.calls++;
        const bool cancelled = kind == Document::Sheet && m_queue.cancel.load();
        m_queue.wake.notify_all();
        m_queue.wake.wait(lock, [this] { return !m_queue.held; });
        m_queue.lastWhole = false;
        if (cancelled) {
            throw RunCancelled();
        }
        const Outcome outcome = call < static_cast<int>(m_queue.outcomes.size())
                                    ? m_queue.outcomes[static_cast<std::size_t>(call)]
                                    : Outcome::Accept;
        if (outcome != Outcome::Accept) {
            m_queue.lastWhole = outcome == Outcome::RefuseAfterWhole;
            throw Error("refused " + std::to_string(call + 1));
        }
        m_queue.jobs.push_back((kind == Document::Sheet ? "S" : "A") +
                               std::to_string(static_cast<int>(pdf.front())));
        return static_cast<int>(m_queue.jobs.size());
    }
    bool documentMayPrint() const override { return m_queue.lastWhole; }

private:
    FakeQueue& m_queue;
};

std::unique_ptr<QueueSender> senderOn(FakeQueue& queue) {
    return std::make_unique<QueueSender>(
        [&queue] { return std::make_unique<FakeSubmitter>(queue); },
        QueueSender::Reports{[&queue](int id) {
                                 const std::lock_guard<std::mutex> lock(queue.mutex);
                                 queue.accepted.push_back(id);
                             },
                             [&queue] {
                                 const std::lock_guard<std::mutex> lock(queue.mutex);
                                 ++queue.mayPrint;
                             }});
}

// Hands a document on: a sheet ('S') or the answer sheet ('A') of sheet n.
void put(QueueSender& sink, char kind, int n) {
    sink.nextIs(kind == 'S' ? Document::Sheet : Document::AnswerSheet, n);
    const std::byte pdf[] = {static_cast<std::byte>(n)};
    sink.write(pdf);
}

struct Row {
    const char* name;
    std::vector<Outcome> outcomes;
    const char* documents;  // "S1 A1 S2": handed on in this order, then finish()
    std::vector<std::string> jobs;
    std::optional<std::string> failure;  // thrown by a later write or finish
    bool answerSheetNamed = false;
    int mayPrint = 0;
};

TEST(QueueSenderTest, SendsInOrderAndThrowsTheFirstFailureLater) {
    const Row rows[] = {
        {"all go, in order", {}, "S1 A1 S2 A2 S3", {"S1", "A1", "S2", "A2", "S3"}, {}, false, 0},
        {"a refused sheet stops the rest",
         {Outcome::Accept, Outcome::Refuse},
         "S1 S2 S3 S4",
         {"S1"},
         "refused 2",
         false,
         0},
        {"the answer sheet of a refused sheet is not sent",
         {Outcome::Refuse},
         "S1 A1",
         {},
         "refused 1",
         false,
         0},
        {"a refused answer sheet is named",
         {Outcome::Accept, Outcome::Refuse},
         "S1 A1",
         {"S1"},
         "refused 2",
         true,
         0},
        {"a whole document without an answer may print",
         {Outcome::RefuseAfterWhole},
         "S1",
         {},
         "refused 1",
         false,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeQueue queue;
        queue.outcomes = row.outcomes;
        auto sink = senderOn(queue);
        std::optional<std::string> thrown;
        bool named = false;
        try {
            const std::string documents = row.documents;
            for (std::size_t at = 0; at < documents.size(); at += 3) {
                put(*sink, documents[at], documents[at + 1] - '0');
            }
            sink->finish();
        } catch (const AnswerSheetNotPrinted& error) {
            thrown = error.what();
            named = true;
        } catch (const Error& error) {
            thrown = error.what();
        }
        sink.reset();
        EXPECT_EQ(queue.jobs, row.jobs);
        std::vector<int> ids;
        for (std::size_t i = 1; i <= row.jobs.size(); ++i) {
            ids.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(queue.accepted, ids);
        EXPECT_EQ(queue.mayPrint, row.mayPrint);
        EXPECT_EQ(named, row.answerSheetNamed);
        ASSERT_EQ(thrown.has_value(), row.failure.has_value()) << thrown.value_or("");
        if (row.failure) {
            EXPECT_EQ(thrown->rfind(*row.failure, 0), 0u) << *thrown;
        }
        if (row.answerSheetNamed) {
            EXPECT_NE(thrown->find(answerSheetNote(1)), std::string::npos) << *thrown;
        }
    }
}

TEST(QueueSenderTest, WriteReturnsWhileTheJobBeforeIsSent) {
    FakeQueue queue;
    queue.hold(true);
    auto sink = senderOn(queue);
    put(*sink, 'S', 1);
    queue.awaitCalls(1);
    put(*sink, 'S', 2);  // waits its turn, without blocking the writer
    {
        const std::lock_guard<std::mutex> lock(queue.mutex);
        EXPECT_TRUE(queue.jobs.empty());
    }
    queue.hold(false);
    sink->finish();
    EXPECT_EQ(queue.jobs, (std::vector<std::string>{"S1", "S2"}));
}

TEST(QueueSenderTest, OnCancelOnlyTheAnswerSheetOfAnAcceptedSheetStillGoes) {
    struct CancelRow {
        const char* name;
        char waiting;  // handed on while sheet 1 is being sent
        std::vector<std::string> jobs;
    };
    const CancelRow rows[] = {
        {"the answer sheet goes", 'A', {"S1", "A1"}},
        {"the next sheet does not", 'S', {"S1"}},
    };
    for (const CancelRow& row : rows) {
        SCOPED_TRACE(row.name);
        FakeQueue queue;
        queue.hold(true);
        auto sink = senderOn(queue);
        put(*sink, 'S', 1);
        queue.awaitCalls(1);
        put(*sink, row.waiting, row.waiting == 'A' ? 1 : 2);
        queue.cancel.store(true);
        queue.hold(false);
        sink.reset();  // ends without finish, as a cancelled run does
        EXPECT_EQ(queue.jobs, row.jobs);
    }
}

TEST(QueueSenderTest, TheAnswerSheetOfACancelledSheetIsNotSent) {
    FakeQueue queue;
    queue.cancel.store(true);
    auto sink = senderOn(queue);
    EXPECT_THROW(
        {
            put(*sink, 'S', 1);
            put(*sink, 'A', 1);
            sink->finish();
        },
        RunCancelled);
    sink.reset();
    EXPECT_TRUE(queue.jobs.empty());
    EXPECT_EQ(queue.calls, 1);
}

}  // namespace
}  // namespace horomi
