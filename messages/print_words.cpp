/*
 * Holds the texts of the print words in one compile-time table and hands them out by word. A
 * lookup uses the word's enum value as the row index, so the table has to follow the order of
 * PrintWord, which the static_asserts check; texts with numbers take the same lookup and then have
 * their placeholders filled.
 */
#include "messages/print_words.h"

#include <array>

#include "messages/fill_numbers.h"
#include "messages/word_table.h"

namespace horomi {
// A namespace of its own: a unity build puts this file beside the other
// word tables, whose names are alike.
namespace print_table {

using enum PrintWord;

constexpr std::array kWords = {
    PrintWordRow{Cancel, "cancel", "キャンセル"},
    PrintWordRow{SheetsPrinted, "sheetsPrinted", "印刷した枚数"},
    PrintWordRow{PreviewTitle, "previewTitle", "ホロミ - 印刷前の確認"},
    PrintWordRow{PreviewArea, "previewArea", "印刷するシート"},
    PrintWordRow{PageLabel, "pageLabel", "ページ"},
    PrintWordRow{PreviousPage, "previousPage", "前へ"},
    PrintWordRow{NextPage, "nextPage", "次へ"},
    PrintWordRow{Print, "print", "印刷"},
    PrintWordRow{SavePdf, "savePdf", "PDFに保存"},
    PrintWordRow{Close, "close", "閉じる"},
    PrintWordRow{SheetsDone, "sheetsDone", "{number} / {count} 枚"},
    PrintWordRow{PageOf, "pageOf", "{number} / {count}"},
};

static_assert(rowsInWordOrder(kWords), "one row per word, in the order of PrintWord");
// The check above also passes for a table that ends too early; tying the last row to PageOf
// catches that, as long as PageOf stays last in the enum.
static_assert(kWords.back().word == PageOf, "a word without a row");

}  // namespace print_table

std::span<const PrintWordRow> printWords() { return print_table::kWords; }

std::string_view printWord(PrintWord word) { return wordText(print_table::kWords, word); }

std::string fillPrintWord(PrintWord word, std::int64_t number, std::int64_t count) {
    return fillNumbers(printWord(word), number, count);
}

}  // namespace horomi
