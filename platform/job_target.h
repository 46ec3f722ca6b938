#pragma once

#include <atomic>
#include <string>

#include <QString>

#include "platform/print_login.h"
#include "printing/pdf_writer.h"

class QPrinter;

namespace horomi {

class QueueMemory;

// Where the jobs of a run go (outside a run: of a command), read from the
// printer settings once.
struct JobTarget {
    PdfPageGeometry geometry;
    QString file;       // a file chosen in the settings, else empty
    std::string queue;  // else the queue the jobs go to
};

// The settings' output file, else their queue, else the queue kept from an
// earlier session unless the print server has lost it (a lost one is noted
// gone in `memory`; a server that does not answer keeps it, and the sheet
// reports the server gone), else the server's default queue. Throws Error
// "デフォルトプリンタが存在しません" when there is none. May ask the server,
// within a run's bounds, ending on cancel (RunCancelled), a login asked
// through askLogin: never call it on the window's thread with a queue left
// to find.
JobTarget resolveJobTarget(const QPrinter& settings, QueueMemory& memory,
                           const std::atomic<bool>& cancel, const AskLogin& askLogin);

}  // namespace horomi
