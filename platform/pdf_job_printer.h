#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet_printer.h"
#include "printing/pdf_writer.h"

namespace horomi {

// The real printer, each sheet a PDF job. One QPrinter holds the settings
// that the printer settings dialog edits (queue, paper, orientation, output
// file); every job follows them. Each sheet is written as a one-page PDF by our own writer from the
// glyph set's pictures, encoded once for the whole program, and goes:
//  - to a PDF file when an output file is chosen: the chosen name if no file
//    has it, else the next free name "name-2.pdf", "name-3.pdf", ...; an
//    existing file is never overwritten;
//  - else to the chosen print queue, or the print server's default queue,
//    submitted from memory on one connection per run while the next sheet is
//    drawn; every wait on the server is bounded and gives up on cancel, but
//    the answer sheet of a sheet the server accepted is sent all the same.
//    A login the server wants is asked through setAskLogin's callback, on
//    the thread that sends; a full queue is waited for (RunProgress::
//    waitingForRoom), and a sheet whose answer was lost after its whole
//    document went is counted in RunProgress::maybeDelivered;
//  - else there is no printer: the run ends with "デフォルトプリンタが存在しません".
// On Windows a queue job goes through Qt's native engine instead.
//
// Making it never waits on the print server, nor does any getter; destroying
// it tells the start-up lookup of the default queue to give up and waits at
// most one poll of its bounds for it: where the jobs go is settled by beginCommand (or the first
// beginDoc), which may ask the server; pageHeight and pageWidth throw what
// settling it threw (no printer, cancel), and before it read the page from
// the settings.
//
// Not for use from two threads at once. The settings belong to the window's
// thread; a run uses the printer from its own thread between beginRun and
// endRun, reading the settings once, at its first command. The sender
// thread it starts reports back through state under a lock of its own.
class PdfJobPrinter final : public SheetPrinter {
public:
    // pictures: the program's one set, shared with the preview's PDF export.
    explicit PdfJobPrinter(const PdfPictureSet& pictures);
    ~PdfJobPrinter() override;
    PdfJobPrinter(const PdfJobPrinter&) = delete;
    PdfJobPrinter& operator=(const PdfJobPrinter&) = delete;

    // Returns once the work the printer starts in the background is done:
    // the pictures encoded and the print server's default queue looked up
    // (each bounded). Printing never needs to call it.
    void awaitStartup();

    QPrinter& settings() override;

    // A queue chosen in an earlier session, kept by name only: nothing asks
    // the print server about it before a sheet needs it. While the settings
    // choose no queue and no file, the sheets go there if the server still
    // has it, else to the default queue; takeGoneQueue() then names it once.
    void keepQueue(std::string queue);
    std::string keptQueue() const;
    std::string takeGoneQueue();

    void beginRun(RunProgress& progress) override;
    void endRun() noexcept override;

    std::int32_t pageHeight() override;
    std::int32_t pageWidth() override;
    void beginCommand(std::int32_t plannedSheets) override;
    void beginDoc() override;
    void beginAnswerSheetDoc() override;
    void stretchDraw(const Rect& rect, const Picture& picture) override;
    void endDoc() override;
    void abortDoc() noexcept override;
    void endCommand() override;

    // What became of the jobs that reached their destination, in order: the
    // ids the print server gave them, and the files written. Read them after
    // endCommand or endRun; they may be read from any thread.
    std::vector<int> acceptedJobIds() const;
    std::vector<std::string> writtenFiles() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace horomi
