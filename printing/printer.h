#pragma once

#include <cstdint>

#include "printing/picture.h"

namespace horomi {

class SheetKeeper;  // printing/sheet_keeper.h

// A rectangle of the page in device pixels: left and top inclusive, right
// and bottom exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The printer that sheets go to: one job of one page per beginDoc/endDoc.
// Every method but abortDoc may throw Error (no printer, a job that did not
// reach the spooler, ...).
class Printer {
public:
    virtual ~Printer() = default;

    // The printable area of the current page in device pixels; its top-left
    // corner is the origin of every rectangle drawn.
    virtual std::int32_t pageHeight() = 0;
    virtual std::int32_t pageWidth() = 0;

    // A command is starting that prints at most plannedSheets sheets: outputs
    // to a file are numbered afresh from here, so that no sheet of one
    // command overwrites another of the same command.
    virtual void beginCommand(std::int32_t plannedSheets) { static_cast<void>(plannedSheets); }

    virtual void beginDoc() = 0;
    // Starts a job that completes the one before it (a sheet's answer
    // sheet): a run being cancelled still prints it, so that a sheet never
    // goes out without it.
    virtual void beginAnswerSheetDoc() { beginDoc(); }
    // Draws the whole picture scaled to fill the rectangle, opaque.
    virtual void stretchDraw(const Rect& rect, const Picture& picture) = 0;
    // Ends the page and hands the job on. A printer may deliver it in the
    // background: a failure then surfaces at a later beginDoc or endDoc, at
    // the latest at endCommand.
    virtual void endDoc() = 0;
    // Cancels the open job after a failure between beginDoc and endDoc.
    virtual void abortDoc() noexcept = 0;
    // Returns once every job handed on has reached its destination; throws
    // the first failure among them.
    virtual void endCommand() {}

    // Where the printer keeps worksheets whole instead of their drawings (a
    // preview's recording, through any printer that forwards to it); null
    // for a printer that only draws.
    virtual SheetKeeper* sheetKeeper() { return nullptr; }
};

}  // namespace horomi
