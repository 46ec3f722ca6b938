#pragma once

#include <filesystem>
#include <string>

namespace horomi {

// Hands a finished PDF document to a queue of the print server the
// environment names (CUPS_SERVER, client.conf, else the local scheduler) as
// one job, and returns the job id the server gave it.
//
// Throws Error when the server cannot be reached, the queue does not exist or
// does not accept jobs, or the document does not arrive whole; a job created
// before such a failure is cancelled. The queue name is passed to the server
// as an argument only, so any text is safe. "name/instance" names an
// instance of a queue.
int submitPdfJob(const std::string& queue, const std::filesystem::path& pdf);

}  // namespace horomi
