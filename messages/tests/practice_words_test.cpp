/*
 * Checks the practice texts in three ways: the words against their exact bytes and rows, the texts
 * with numbers against worked values, and what the pupil reads against a list of allowed kanji.
 * The last check rests on unlearntKanji, a small UTF-8 decoder that returns the offending
 * characters, so an empty result means that a text passes.
 */
#include "messages/practice_words.h"

#include "messages/class_words.h"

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
        {PracticeWord::PrintMissed, "まちがえた もんだいを いんさつ"},
        {PracticeWord::Close, "おわる"},
        {PracticeWord::Previous, "まえへ"},
        {PracticeWord::Next, "つぎへ"},
        {PracticeWord::NextSheet, "つぎのシート"},
        {PracticeWord::Unreadable, "？"},
        {PracticeWord::MarkedRight, "せいかい"},
        {PracticeWord::MarkedWrong, "まちがい"},
        {PracticeWord::AllRight, "はなまる"},
        {PracticeWord::StoredSheetBroken,
         "とちゅうのシートが よみこめなかったので、はじめからです"},
        {PracticeWord::CloseQuestion, "まるつけ しないで おわりますか？"},
        {PracticeWord::MarkQuestion, "まだ かいていない もんだいが あります"},
        {PracticeWord::MarkAnyway, "このまま まるつけ"},
        {PracticeWord::GoBack, "もどる"},
        {PracticeWord::AllRightWord, "たいへん よくできました"},
        {PracticeWord::AnswerArea, "{number}問目のこたえ"},
        {PracticeWord::SheetOf, "{number} / {count} まいめ"},
        {PracticeWord::PartOf, "{number} / {count} ページ"},
    };
    // Stops the test on a mismatch, because the loop below indexes the table by enum value and
    // would read past the end of a shorter one. It also makes a row added to the table fail until
    // its text is listed here.
    ASSERT_EQ(expected.size(), practiceWords().size());
    std::set<std::string_view> keys;
    for (const auto& [word, text] : expected) {
        EXPECT_EQ(practiceWord(word), text);
        const PracticeWordRow& row = practiceWords()[static_cast<std::size_t>(word)];
        EXPECT_EQ(row.word, word);
        // The second member is false when the key is already in the set, so a shared key fails at
        // its second use.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key << " names two words";
    }
}

struct TimeCase {
    const char* name;
    std::int64_t milliseconds;
    std::string text;
};

TEST(PracticeWords, NumbersAreWorded) {
    EXPECT_EQ(answerAreaName(1), "1問目のこたえ");
    EXPECT_EQ(answerAreaName(80), "80問目のこたえ");
    // The number right is passed first and the total second, while the text puts the total first:
    // 18 and 20 read as 20もん中 18もん.
    EXPECT_EQ(scoreText(18, 20), "20もん中 18もん せいかい");
    EXPECT_EQ(scoreText(0, 3), "3もん中 0もん せいかい");
    EXPECT_EQ(sheetOfText(2, 3), "2 / 3 まいめ");
    EXPECT_EQ(sheetOfText(10, 12), "10 / 12 まいめ");
    // A text without a placeholder comes back as it stands; the 5 leaves no trace.
    EXPECT_EQ(fillWord(PracticeWord::Erase, 5), "けす");

    // Parts of a second are cut off, not rounded, and minutes do not roll over into hours:
    // 4'503'000 ms is 4503 s, or 75 * 60 + 3, hence 75ふん3びょう. Below 60 s the minutes are left out,
    // and a negative time reads as zero.
    const TimeCase times[] = {
        {"three minutes twelve", 192'000, "かかった じかん 3ぷん12びょう"},
        {"a part of a second is not counted", 192'999, "かかった じかん 3ぷん12びょう"},
        {"under a minute", 45'500, "かかった じかん 45びょう"},
        {"just under a minute", 59'999, "かかった じかん 59びょう"},
        {"a whole minute", 60'000, "かかった じかん 1ぷん0びょう"},
        {"two minutes read ふん", 125'000, "かかった じかん 2ふん5びょう"},
        {"ten minutes read ぷん", 600'000, "かかった じかん 10ぷん0びょう"},
        {"over an hour, in minutes", 4'503'000, "かかった じかん 75ふん3びょう"},
        {"nothing", 0, "かかった じかん 0びょう"},
        {"a clock gone backwards", -5'000, "かかった じかん 0びょう"},
    };
    for (const TimeCase& c : times) {
        EXPECT_EQ(timeTakenText(c.milliseconds), c.text) << c.name;
    }
}

// The kanji a first-grader has learnt; anything else the pupil reads is kana.
constexpr std::u32string_view kFirstGradeKanji =
    U"一右雨円王音下火花貝学気九休玉金空月犬見五口校左三山子四糸字耳七車手十出女小上森人水正生"
    U"青夕石赤千川先早草足村大男竹中虫町天田土二日入年白八百文木本名目立力林六";

// The kanji of text (UTF-8) that a first-grader has not learnt.
std::u32string unlearntKanji(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length, and the mask on the next line keeps its payload bits.
        // For 問 (E5 95 8F) the length is 3 and the mask 0x0F, which leaves 5; two rounds of six
        // more bits make 0x155 and then 0x554F.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        // The second bound keeps a character cut off at the end of the text from being read past
        // it.
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
        }
        at += length;
        const bool kanji = c >= 0x4E00 && c <= 0x9FFF;
        if (kanji && kFirstGradeKanji.find(c) == std::u32string_view::npos) {
            out += c;
        }
    }
    return out;
}

// Everything the pupil reads; the spoken names may say more, and the box
// that opens the view is the teacher's.
TEST(PracticeWords, ThePupilReadsOnlyKanaAndFirstGradeKanji) {
    // 中 is in the list and 問 is not, so a working check returns something here. If the decoder
    // found nothing at all, the expectations below would pass without testing anything.
    ASSERT_FALSE(unlearntKanji("20問中").empty()) << "the check finds what it is for";
    std::vector<std::string> shown;
    for (const PracticeWordRow& row : practiceWords()) {
        if (row.word != PracticeWord::SolveOnScreen && row.word != PracticeWord::AnswerArea &&
            row.word != PracticeWord::PartOf) {
            shown.emplace_back(row.text);
        }
    }
    // The practice view's side of a class's results; the control the pupil
    // picks a seat with is named 出席番号, as the pupil's seat is called.
    for (const ClassWordRow& row : pupilClassWords()) {
        std::string text(row.text);
        // Cuts one occurrence a turn, counted in bytes, and searches again until none is left;
        // otherwise its 席, 番 and 号 would be reported as unlearnt.
        for (std::size_t at; (at = text.find("出席番号")) != std::string::npos;) {
            text.erase(at, std::string_view("出席番号").size());
        }
        shown.push_back(text);
    }
    // The span has to end at the last pupil word, or the loop above has collected too few words or
    // too many.
    ASSERT_EQ(pupilClassWords().back().word, kLastPupilWord);
    shown.push_back(scoreText(18, 20));
    shown.push_back(timeTakenText(4'503'000));
    shown.push_back(sheetOfText(2, 3));
    for (const std::string& text : shown) {
        EXPECT_TRUE(unlearntKanji(text).empty()) << text;
    }
}

}  // namespace
}  // namespace horomi
