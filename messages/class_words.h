#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages/word_table.h"

namespace horomi {

// The words of a class's results: the pupil's side of the practice view
// that shows a result to the teacher, and the teacher's view that reads the
// class's results into one table.
enum class ClassWord : std::uint8_t {
    SeatLabel,          // the pupil's control of their 出席番号
    ShowTeacher,        // shows the result as a QR code
    SendTeacher,        // shares the result as a link
    LinkCopied,         // where there is no sharing, the link was copied
    LinkNotCopied,      // nor could it be copied: the link is shown to copy
    SeatFirst,          // ShowTeacher or SendTeacher before a seat was picked
    NoSeat,             // the seat control's choice before one is picked
    CodeClose,          // closes the QR code shown
    ShareTitle,         // the title of what SendTeacher shares
    ViewCaption,        // the teacher's view, and the button that opens it
    Seat,               // the table's first column
    Name,               // the names' column
    Right,              // a column's right answers
    Problems,           // a column's problems
    Seconds,            // a column's time in seconds
    Problem,            // the problems' table: the problem
    Had,                // how many pupils had it
    Missed,             // how many missed it
    OtherSheet,         // a column of sheets no button made (もういちど)
    CodeNotOurs,        // a code read that is no result
    CodeDamaged,        // a result's code whose checksum or contents fail
    StoredClassBroken,  // the kept class could not be read: a fresh start
    ClassFileBroken,    // a class file that could not be read
    Export,             // writes the CSV
    Print,              // prints the table
    Camera,             // starts reading codes through the camera
    CameraStop,         // stops the camera
    Photo,              // reads a code from a photo
    TypedCode,          // the box a code is typed into
    ReadTyped,          // reads the typed code
    SaveClass,          // saves the whole class to a file
    LoadClass,          // loads a class saved before
    ImportNames,        // reads names from a CSV file
    Close,              // back to the window
    Rows,               // how many rows the table shows
    Scanning,           // the camera is on and looking for codes
    NoCamera,           // the camera could not be used
    NoCodeInPhoto,      // a photo in which no code was found
    PhotoUnreadable,    // a file that is no picture the browser reads
    ClassLoaded,        // a class file was read
    Tallies,            // the heading of the problems' table
    PrintMostMissed,    // prints the problems the class missed most, with their key
    PrintPupilMissed,   // a row's: prints the problems that pupil missed, with their key
    // Texts of numbers: {number} and {count} stand for them.
    CodeRead,      // the result of 出席番号 {number} was read
    CodeReplaced,  // a newer result of {number} for a column it had
    CodeAgain,     // that very result was read before
    NamesBroken,   // a names file that could not be read, at line {number}
    NamesRead,     // {count} names read
    Score,         // a cell: {number} right of {count}
    Time,          // a cell's time: {number} minutes {count} seconds
    ColumnDay,     // the day of a column: month {number}, day {count}
};

using ClassWordRow = WordRow<ClassWord>;

// Every class word, in the order of ClassWord.
std::span<const ClassWordRow> classWords();
// The words the pupil reads, in the practice view: the first rows, up to
// kLastPupilWord; the rest are the teacher's.
inline constexpr ClassWord kLastPupilWord = ClassWord::ShareTitle;
std::span<const ClassWordRow> pupilClassWords();
std::string_view classWord(ClassWord word);

// A text of numbers with its {number} and {count} put in.
std::string fillClassWord(ClassWord word, std::int64_t number, std::int64_t count = 0);

}  // namespace horomi
