/*
 * Supplies the practice view's texts, from a constant table looked up by PracticeWord or put
 * together in code. Sheet numbers and the names of answer areas fill placeholders of a table text
 * through fillWord. The score and the time taken are joined piece by piece instead, the time
 * because its minutes change their ending with the number and vanish when there are none.
 */
#include "messages/practice_words.h"

#include <array>

#include "messages/fill_numbers.h"
#include "messages/word_table.h"

namespace horomi {
namespace {

using enum PracticeWord;

// The view speaks to a pupil of six or seven: kana, and the kanji of the
// first grade only. The spoken names (of an answer area, of the parts) may
// use more, as they are heard.
constexpr std::array kWords = {
    PracticeWordRow{SolveOnScreen, "solveOnScreen", "画面でとく"},
    PracticeWordRow{ViewCaption, "viewCaption", "ホロミ - れんしゅう"},
    PracticeWordRow{NameLabel, "nameLabel", "なまえ"},
    PracticeWordRow{Erase, "erase", "けす"},
    PracticeWordRow{EraseAll, "eraseAll", "ぜんぶけす"},
    PracticeWordRow{EraseAllQuestion, "eraseAllQuestion", "かいたこたえを ぜんぶけしますか？"},
    PracticeWordRow{Cancel, "cancel", "やめる"},
    PracticeWordRow{MarkSheet, "markSheet", "まるつけ"},
    PracticeWordRow{Again, "again", "もういちど"},
    PracticeWordRow{PrintMissed, "printMissed", "まちがえた もんだいを いんさつ"},
    PracticeWordRow{Close, "close", "おわる"},
    PracticeWordRow{Previous, "previous", "まえへ"},
    PracticeWordRow{Next, "next", "つぎへ"},
    PracticeWordRow{NextSheet, "nextSheet", "つぎのシート"},
    PracticeWordRow{Unreadable, "unreadable", "？"},
    PracticeWordRow{MarkedRight, "markedRight", "せいかい"},
    PracticeWordRow{MarkedWrong, "markedWrong", "まちがい"},
    PracticeWordRow{AllRight, "allRight", "はなまる"},
    PracticeWordRow{StoredSheetBroken, "storedSheetBroken",
                    "とちゅうのシートが よみこめなかったので、はじめからです"},
    PracticeWordRow{CloseQuestion, "closeQuestion", "まるつけ しないで おわりますか？"},
    PracticeWordRow{MarkQuestion, "markQuestion", "まだ かいていない もんだいが あります"},
    PracticeWordRow{MarkAnyway, "markAnyway", "このまま まるつけ"},
    PracticeWordRow{GoBack, "goBack", "もどる"},
    PracticeWordRow{AllRightWord, "allRightWord", "たいへん よくできました"},
    PracticeWordRow{AnswerArea, "answerArea", "{number}問目のこたえ"},
    PracticeWordRow{SheetOf, "sheetOf", "{number} / {count} まいめ"},
    PracticeWordRow{PartOf, "partOf", "{number} / {count} ページ"},
};

static_assert(rowsInWordOrder(kWords), "one row per word, in the order of PracticeWord");
// Catches rows left off the end, which the check of the order cannot see; a word added behind
// PartOf must take its place here.
static_assert(kWords.back().word == PartOf, "a word without a row");

}  // namespace

std::span<const PracticeWordRow> practiceWords() { return kWords; }

std::string_view practiceWord(PracticeWord word) { return wordText(kWords, word); }

std::string fillWord(PracticeWord word, std::int64_t number, std::int64_t count) {
    return fillNumbers(practiceWord(word), number, count);
}

// The text holds no {count}, so the default 0 never shows.
std::string answerAreaName(std::int64_t n) { return fillWord(AnswerArea, n); }

// The total is spoken first though it is the second argument: right 18 and total 20 give "20もん中
// 18もん せいかい".
std::string scoreText(std::int64_t right, std::int64_t total) {
    return std::to_string(total) + "もん中 " + std::to_string(right) + "もん せいかい";
}

std::string timeTakenText(std::int64_t milliseconds) {
    // Part seconds are dropped, not rounded: 59999 ms counts as 59 seconds.
    const std::int64_t seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    std::string text = "かかった じかん ";
    if (const std::int64_t minutes = seconds / 60; minutes > 0) {
        // にふん, ごふん, ななふん, きゅうふん; いっぷん, さんぷん, よんぷん, ...
        const std::int64_t last = minutes % 10;
        // Only the last digit decides: 12 ends in 2 and takes ふん, 10 ends in 0 and takes ぷん.
        const bool fun = last == 2 || last == 5 || last == 7 || last == 9;
        text += std::to_string(minutes) + (fun ? "ふん" : "ぷん");
    }
    // 192000 ms is 192 seconds, so 3ぷん and 12びょう. The seconds are written even at 0, as in
    // "2ふん0びょう", and minutes run on past 59, since there are no hours.
    return text + std::to_string(seconds % 60) + "びょう";
}

std::string sheetOfText(std::int64_t sheet, std::int64_t sheets) {
    return fillWord(SheetOf, sheet, sheets);
}

}  // namespace horomi
