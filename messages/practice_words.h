#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages/word_table.h"

namespace horomi {

// The words of the practice view, where a pupil solves a sheet on screen.
enum class PracticeWord : std::uint8_t {
    SolveOnScreen,      // the box that makes a press open the practice view
    ViewCaption,        // the view's caption
    NameLabel,          // the header's label
    Erase,              // clears one answer area
    EraseAll,           // clears the sheet
    EraseAllQuestion,   // the confirmation of EraseAll
    Cancel,             // leaves the confirmation
    MarkSheet,          // marks every answer
    Again,              // the missed problems as a new sheet
    PrintMissed,        // the missed problems printed with their answer sheet
    Close,              // closes the view
    Previous,           // the part of a sheet before
    Next,               // the part of a sheet after
    NextSheet,          // sheet k + 1 of N, once sheet k is marked
    Unreadable,         // what an area shows for strokes that are not a number
    MarkedRight,        // the spoken name of a red circle
    MarkedWrong,        // the spoken name of a red check
    AllRight,           // the spoken name of the はなまる
    StoredSheetBroken,  // a kept sheet that could not be read: a fresh start
    CloseQuestion,      // Close asked about a sheet written on and not marked
    MarkQuestion,       // MarkSheet asked about a sheet with answers left empty
    MarkAnyway,         // the answer of MarkQuestion that marks the sheet
    GoBack,             // the answer of MarkQuestion that goes back to writing
    AllRightWord,       // the words written beside the はなまる
    // Texts of numbers: {number} and {count} stand for them.
    AnswerArea,  // the spoken name of the {number}-th answer area
    SheetOf,     // sheet {number} of {count}
    PartOf,      // the spoken name of the marks of the parts: part {number} of {count}
};

// A practice word, and the name the page knows it by ("markSheet"). The page
// puts the numbers into a text of numbers as fillWord does.
using PracticeWordRow = WordRow<PracticeWord>;

// Every practice word, in the order of PracticeWord.
std::span<const PracticeWordRow> practiceWords();
std::string_view practiceWord(PracticeWord word);

// A text of numbers with its {number} and {count} put in.
std::string fillWord(PracticeWord word, std::int64_t number, std::int64_t count = 0);

// The spoken name of the n-th answer area (from 1): "3問目のこたえ".
std::string answerAreaName(std::int64_t n);
// The mark of a sheet: "20もん中 18もん せいかい".
std::string scoreText(std::int64_t right, std::int64_t total);
// The time a sheet took, in whole seconds: "かかった じかん 3ぷん12びょう", and
// "かかった じかん 45びょう" under a minute; a negative time reads as none.
// Minutes read ふん or ぷん as the last digit is said.
std::string timeTakenText(std::int64_t milliseconds);
// Which sheet of a practice of several is shown: "2 / 3 まいめ".
std::string sheetOfText(std::int64_t sheet, std::int64_t sheets);

}  // namespace horomi
