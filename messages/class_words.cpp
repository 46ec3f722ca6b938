/*
 * Keeps the texts for a class's results in one constant table and serves them by ClassWord: the
 * whole table, its leading part for the pupil, or one text. The order of the rows is a rule,
 * checked while compiling, because the pupil's part is cut off by a word's place in the enum. A
 * text with placeholders is looked up like the others and then goes through fillNumbers, which
 * puts the digits into a copy, so the table itself never changes.
 */
#include "messages/class_words.h"

#include <array>
#include <cstddef>

#include "messages/fill_numbers.h"
#include "messages/word_table.h"

namespace horomi {
// A namespace of its own: a unity build puts this file beside the
// practice words, whose names are alike.
namespace class_table {

using enum ClassWord;

// The pupil's words are in the practice view's voice (hiragana, the kanji
// of the first grades); the teacher's view speaks to an adult.
constexpr std::array kWords = {
    ClassWordRow{SeatLabel, "seatLabel", "出席番号"},
    ClassWordRow{ShowTeacher, "showTeacher", "せんせいにみせる"},
    ClassWordRow{SendTeacher, "sendTeacher", "せんせいにおくる"},
    ClassWordRow{LinkCopied, "linkCopied", "リンクをコピーしました"},
    ClassWordRow{LinkNotCopied, "linkNotCopied",
                 "コピーできませんでした。この リンクを おくってね"},
    ClassWordRow{SeatFirst, "seatFirst", "さきに 出席番号を えらんでね"},
    ClassWordRow{NoSeat, "noSeat", "ー"},
    ClassWordRow{CodeClose, "codeClose", "とじる"},
    ClassWordRow{ShareTitle, "shareTitle", "ホロミの けっか"},
    ClassWordRow{ViewCaption, "viewCaption", "クラスのけっか"},
    ClassWordRow{Seat, "seat", "出席番号"},
    ClassWordRow{Name, "name", "名前"},
    ClassWordRow{Right, "right", "正解"},
    ClassWordRow{Problems, "problems", "問題数"},
    ClassWordRow{Seconds, "seconds", "時間（秒）"},
    ClassWordRow{Problem, "problem", "問題"},
    ClassWordRow{Had, "had", "解いた人数"},
    ClassWordRow{Missed, "missed", "まちがえた人数"},
    ClassWordRow{OtherSheet, "otherSheet", "やりなおし"},
    ClassWordRow{CodeNotOurs, "codeNotOurs", "ホロミのけっかのコードではありません"},
    ClassWordRow{
        CodeDamaged, "codeDamaged",
        "コードが読み取れません（こわれているか、一部が欠けています）。もう一度読み取ってください"},
    ClassWordRow{StoredClassBroken, "storedClassBroken",
                 "保存されていたクラスのけっかを読み込めなかったので、新しく始めます"},
    ClassWordRow{ClassFileBroken, "classFileBroken",
                 "このファイルはクラスのけっかとして読み込めません"},
    ClassWordRow{Export, "export", "書き出す"},
    ClassWordRow{Print, "print", "印刷"},
    ClassWordRow{Camera, "camera", "カメラで読み取る"},
    ClassWordRow{CameraStop, "cameraStop", "カメラを止める"},
    ClassWordRow{Photo, "photo", "写真から読み取る"},
    ClassWordRow{TypedCode, "typedCode", "コードを入力"},
    ClassWordRow{ReadTyped, "readTyped", "読み取る"},
    ClassWordRow{SaveClass, "saveClass", "ファイルに保存"},
    ClassWordRow{LoadClass, "loadClass", "ファイルから読み込む"},
    ClassWordRow{ImportNames, "importNames", "名簿を読み込む"},
    ClassWordRow{Close, "close", "閉じる"},
    ClassWordRow{Rows, "rows", "人数"},
    ClassWordRow{Scanning, "scanning", "コードをカメラに向けてください"},
    ClassWordRow{NoCamera, "noCamera",
                 "カメラを使えません。写真から読み取るか、コードを入力してください"},
    ClassWordRow{
        NoCodeInPhoto, "noCodeInPhoto",
        "写真の中にコードが見つかりません。コードを大きく写して、もう一度読み取ってください"},
    ClassWordRow{PhotoUnreadable, "photoUnreadable", "このファイルは写真として読み込めません"},
    ClassWordRow{ClassLoaded, "classLoaded", "クラスのけっかを読み込みました"},
    ClassWordRow{Tallies, "tallies", "問題ごとのけっか"},
    ClassWordRow{PrintMostMissed, "printMostMissed", "よくまちがえた問題を印刷"},
    ClassWordRow{PrintPupilMissed, "printPupilMissed", "まちがえた問題を印刷"},
    ClassWordRow{CodeRead, "codeRead", "{number}番のけっかを読み取りました"},
    ClassWordRow{CodeReplaced, "codeReplaced", "{number}番のけっかを新しいものにしました"},
    ClassWordRow{CodeAgain, "codeAgain", "{number}番のこのけっかは、もう読み取っています"},
    ClassWordRow{NamesBroken, "namesBroken", "名簿を読み込めません（{number}行目）"},
    ClassWordRow{NamesRead, "namesRead", "{count}人の名前を読み込みました"},
    ClassWordRow{Score, "score", "{number}/{count}"},
    ClassWordRow{Time, "time", "{number}分{count}秒"},
    ClassWordRow{ColumnDay, "columnDay", "{number}月{count}日"},
};

// A row out of its place would move a teacher's text into the pupil's part, or a pupil's text out
// of it.
static_assert(rowsInWordOrder(kWords), "one row per word, in the order of ClassWord");
// Rows left off the end would still stand in order, so the last row is checked by name. A word
// added behind ColumnDay has to be named here in its stead, or its absent row goes unnoticed.
static_assert(kWords.back().word == ColumnDay, "a word without a row");

}  // namespace class_table

// The table lives as long as the program, so the span may be kept.
std::span<const ClassWordRow> classWords() { return class_table::kWords; }

// The enum counts from 0 and first() takes a number of rows, hence the + 1: ShareTitle is 8, which
// gives the nine rows SeatLabel to ShareTitle. A new word for the pupil belongs before ShareTitle,
// or kLastPupilWord has to move with it.
std::span<const ClassWordRow> pupilClassWords() {
    return classWords().first(static_cast<std::size_t>(kLastPupilWord) + 1);
}

// Gives a text of numbers with its placeholders still in it: Score reads "{number}/{count}".
std::string_view classWord(ClassWord word) { return wordText(class_table::kWords, word); }

// Time with 3 and 12 gives "3分12秒". A value whose placeholder the text lacks is ignored, so
// NamesRead needs its figure as count, the third argument, whatever number is.
std::string fillClassWord(ClassWord word, std::int64_t number, std::int64_t count) {
    return fillNumbers(classWord(word), number, count);
}

}  // namespace horomi
