/*
 * Pins the practice view's texts against a second, independently written list, then checks the
 * functions that put numbers into them. A changed text has to be changed in both places, so an
 * accidental edit shows up as a failure. The list pairs each word with its text, and the lookup by
 * word and the row at that word's index are both compared with it.
 */
#include "messages/practice_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace horomi {
namespace {

// The words the pupil reads, byte for byte.
TEST(PracticeWords, EachWordReadsAsGiven) {
    const std::vector<std::pair<PracticeWord, std::string_view>> expected = {
        {PracticeWord::SolveOnScreen, "画面でとく"},
        {PracticeWord::ViewCaption, "ホロミ - れんしゅう"},
        {PracticeWord::NameLabel, "なまえ"},
        {PracticeWord::Erase, "けす"},
        {PracticeWord::EraseAll, "ぜんぶけす"},
        {PracticeWord::EraseAllQuestion, "かいたこたえを ぜんぶけしますか？"},
        {PracticeWord::Cancel, "やめる"},
        {PracticeWord::MarkSheet, "まるつけ"},
        {PracticeWord::Again, "もういちど"},
        {PracticeWord::PrintMissed, "まちがえたもんだいを印刷"},
        {PracticeWord::Close, "おわる"},
        {PracticeWord::Previous, "前へ"},
        {PracticeWord::Next, "次へ"},
        {PracticeWord::NextSheet, "次のシート"},
        {PracticeWord::Unreadable, "？"},
        {PracticeWord::MarkedRight, "せいかい"},
        {PracticeWord::MarkedWrong, "まちがい"},
        {PracticeWord::AllRight, "はなまる"},
        {PracticeWord::StoredSheetBroken,
         "とちゅうのシートが よみこめなかったので、はじめからです"},
        {PracticeWord::AnswerArea, "{number}問目のこたえ"},
        {PracticeWord::SheetOf, "{number} / {count} 枚目"},
    };
    // A word added to the table but not to this list stops the test here. It is an ASSERT because
    // the loop below indexes the table by the listed words.
    ASSERT_EQ(expected.size(), practiceWords().size());
    std::set<std::string_view> keys;
    for (const auto& [word, text] : expected) {
        EXPECT_EQ(practiceWord(word), text);
        // Reads the row by the enum's value, the same way practiceWord does, to show that the span
        // keeps that order.
        const PracticeWordRow& row = practiceWords()[static_cast<std::size_t>(word)];
        EXPECT_EQ(row.word, word);
        // insert reports false for a key already seen. The page finds a text by its key, so two
        // rows with one key would be ambiguous.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key << " names two words";
    }
}

// The name is printed when the case fails; it takes no part in the comparison.
struct TimeCase {
    const char* name;
    std::int64_t milliseconds;
    std::string text;
};

// The argument orders differ: scoreText takes the right answers first but words the total first,
// while sheetOfText words its arguments in the order given.
TEST(PracticeWords, NumbersAreWorded) {
    EXPECT_EQ(answerAreaName(1), "1問目のこたえ");
    EXPECT_EQ(answerAreaName(80), "80問目のこたえ");
    EXPECT_EQ(scoreText(18, 20), "20問中18問せいかい");
    EXPECT_EQ(scoreText(0, 3), "3問中0問せいかい");
    EXPECT_EQ(sheetOfText(2, 3), "2 / 3 枚目");
    EXPECT_EQ(sheetOfText(10, 12), "10 / 12 枚目");
    // Erase has no placeholder, so the number passed is ignored.
    EXPECT_EQ(fillWord(PracticeWord::Erase, 5), "けす");

    // The cases sit on both sides of each rule: 59'999 ms stays at 59 seconds while 60'000 turns
    // into a minute, and zero and negative times read alike.
    const TimeCase times[] = {
        {"three minutes twelve", 192'000, "かかった時間 3分12秒"},
        {"a part of a second is not counted", 192'999, "かかった時間 3分12秒"},
        {"under a minute", 45'500, "かかった時間 45秒"},
        {"just under a minute", 59'999, "かかった時間 59秒"},
        {"a whole minute", 60'000, "かかった時間 1分0秒"},
        {"over an hour, in minutes", 4'503'000, "かかった時間 75分3秒"},
        {"nothing", 0, "かかった時間 0秒"},
        {"a clock gone backwards", -5'000, "かかった時間 0秒"},
    };
    for (const TimeCase& c : times) {
        EXPECT_EQ(timeTakenText(c.milliseconds), c.text) << c.name;
    }
}

}  // namespace
}  // namespace horomi
