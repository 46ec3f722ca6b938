#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages/word_table.h"

namespace horomi {

// The words of printing that both front-ends show: the progress of a press
// and the look before printing (印刷前の確認).
enum class PrintWord : std::uint8_t {
    Cancel,         // stops the press under way
    SheetsPrinted,  // the spoken name of the progress bar
    PreviewTitle,   // the title of the look before printing
    PreviewArea,    // the spoken name of the sheet shown
    PageLabel,      // the spoken name of the page number
    PreviousPage,   // the page before
    NextPage,       // the page after
    Print,          // prints the pages looked at
    SavePdf,        // saves them as a PDF
    Close,          // closes the look before printing
    // Texts of numbers: {number} and {count} stand for them.
    SheetsDone,  // {number} of {count} sheets printed
    PageOf,      // page {number} of {count}
};

// A print word, and the name the page knows it by ("sheetsDone").
using PrintWordRow = WordRow<PrintWord>;

// Every print word, in the order of PrintWord.
std::span<const PrintWordRow> printWords();
std::string_view printWord(PrintWord word);

// A text of numbers with its {number} and {count} put in.
std::string fillPrintWord(PrintWord word, std::int64_t number, std::int64_t count);

}  // namespace horomi
