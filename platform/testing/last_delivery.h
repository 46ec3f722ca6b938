#pragma once

#include <string>
#include <vector>

#include "platform/pdf_job_printer.h"

namespace horomi {

// The id the print server gave the printer's last accepted job; 0 if none.
inline int lastJobId(const PdfJobPrinter& printer) {
    const std::vector<int> ids = printer.acceptedJobIds();
    return ids.empty() ? 0 : ids.back();
}

// The last file the printer wrote; empty if none.
inline std::string lastOutputFile(const PdfJobPrinter& printer) {
    const std::vector<std::string> files = printer.writtenFiles();
    return files.empty() ? std::string() : files.back();
}

}  // namespace horomi
