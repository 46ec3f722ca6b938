/*
 * Checks the exception that the printing code throws: an error built from a cause and facts, one
 * built from another error plus a note, and one built from plain words. Each test compares the
 * stored cause and facts with the text of what(). The last test takes its error from a real
 * refusal by the page recorder instead of building one.
 */
#include <type_traits>

#include <gtest/gtest.h>

#include "messages/wording.h"
#include "printing/error.h"
#include "printing/page_recorder.h"

namespace horomi {
namespace {

// A copy constructor that throws while a handler catches by value ends the program through
// std::terminate.
static_assert(std::is_nothrow_copy_constructible_v<Error>, "an exception copies without throwing");

TEST(ErrorTest, CarriesItsCauseAndFactsAndReadsAsTheirWording) {
    const Error error(Cause::LoginRefused, {.server = "s", .count = 2});
    EXPECT_EQ(error.cause(), Cause::LoginRefused);
    EXPECT_EQ(error.details().server, "s");
    EXPECT_EQ(error.details().count, 2);
    EXPECT_EQ(std::string(error.what()), wording(Cause::LoginRefused, error.details()));
}

TEST(ErrorTest, ANoteFollowsTheMessageAndKeepsTheCause) {
    const Error failure(Cause::QueueNotFound, {.queue = "q"});
    const Error noted(failure, "（2 枚のうち 1 枚を送りました）");
    EXPECT_EQ(noted.cause(), Cause::QueueNotFound);
    EXPECT_EQ(noted.details().queue, "q");
    EXPECT_EQ(std::string(noted.what()),
              "プリンタ「q」が見つかりません（2 枚のうち 1 枚を送りました）");
}

TEST(ErrorTest, WordsNotOursStandAsTheyAre) {
    const Error error("sink failure");
    EXPECT_EQ(error.cause(), Cause::Words);
    EXPECT_EQ(std::string(error.what()), "sink failure");
}

// The browser words this refusal in its own way, from the cause and the
// limit the recorder reports.
TEST(ErrorTest, TheRecordersRefusalNamesItsLimit) {
    // Four requested pages exceed the limit of 3, and the error's count carries the limit, not the
    // 4 asked for.
    PageRecorder recorder(100, 100, 3);
    try {
        recorder.beginCommand(4);
        FAIL() << "four pages past a limit of three";
    } catch (const Error& error) {
        EXPECT_EQ(error.cause(), Cause::PageLimit);
        EXPECT_EQ(error.details().count, 3);
        EXPECT_EQ(wording(error.cause(), error.details(), Edition::Browser),
                  "一度に用意できるのは 3 枚までです。枚数を減らしてください");
    }
}

}  // namespace
}  // namespace horomi
