#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sheet_printer.h"

namespace horomi {

// The real printer, on Qt PrintSupport. One QPrinter lives as long as this
// object; the printer settings dialog edits it through settings(), and what
// it chooses (queue, paper, orientation, output file) holds for every later job.
//
// Where a job goes, decided at each beginDoc:
//  - an output file is chosen: a PDF file, the chosen name for the first job
//    of a command and "name-2.pdf", "name-3.pdf", ... for the later ones;
//  - else a print queue: on Unix the job is rendered to a private temporary
//    PDF and handed to the print server, and endDoc throws unless the server
//    accepted it; on Windows it goes through Qt's native engine;
//  - else there is no printer, and every access throws.
//
// Requires a QGuiApplication. Not thread-safe.
class QtPrinter final : public SheetPrinter {
public:
    QtPrinter();
    ~QtPrinter() override;
    QtPrinter(const QtPrinter&) = delete;
    QtPrinter& operator=(const QtPrinter&) = delete;

    QPrinter& settings() override;

    std::int32_t pageHeight() override;
    std::int32_t pageWidth() override;
    void beginCommand(std::int32_t plannedSheets) override;
    void beginDoc() override;
    void stretchDraw(const Rect& rect, const Picture& picture) override;
    void endDoc() override;
    void abortDoc() noexcept override;

    // What became of the last job endDoc finished: the id the print server
    // gave it (0 when it went elsewhere) and the file it was written to
    // (empty when it went to a queue).
    int lastJobId() const;
    std::string lastOutputFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace horomi
