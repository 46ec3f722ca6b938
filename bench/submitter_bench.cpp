// How much the job submitter costs over the least libcups can do:
// the same in-memory PDF submitted SUBMISSIONS times on one connection, once
// by a bare loop of libcups calls and once through CupsJobSubmitter.
//
//   submitter_bench [SUBMISSIONS] [BYTES]
//
// CUPS_SERVER names a private print server (scripts/bench-submitter.sh starts
// one) whose queue horomi-test is disabled, so that jobs are only queued and
// no backend run is timed. Each way runs five times, alternating; the best run
// of each counts.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "bench/bare_cups.h"
#include "platform/cups/job_submitter.h"

namespace horomi {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::vector<std::byte> documentOf(std::size_t size) {
    std::vector<std::byte> bytes(size);
    const std::string header = "%PDF-1.4\n";
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = i < header.size() ? static_cast<std::byte>(header[i])
                                     : static_cast<std::byte>((i * 7919) % 256);
    }
    return bytes;
}

double submitterLoop(std::span<const std::byte> pdf, int count) {
    const auto start = SteadyClock::now();
    const std::atomic<bool> cancel{false};
    CupsJobSubmitter submitter(bench::kBenchQueue, cancel);
    for (int i = 0; i < count; ++i) {
        submitter.submit(pdf);
    }
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    const auto bytes = static_cast<std::size_t>(argc > 2 ? std::atol(argv[2]) : 150 * 1024);
    try {
        const std::vector<std::byte> pdf = horomi::documentOf(bytes);
        horomi::bench::bareLoop(pdf, 3);  // warm up the server and the caches
        horomi::submitterLoop(pdf, 3);
        double bare = 1e9;
        double submitter = 1e9;
        for (int round = 0; round < 5; ++round) {
            horomi::bench::purgeJobs();
            bare = std::min(bare, horomi::bench::bareLoop(pdf, count));
            horomi::bench::purgeJobs();
            submitter = std::min(submitter, horomi::submitterLoop(pdf, count));
        }
        std::printf("%d submissions of %zu bytes on one connection\n", count, bytes);
        std::printf("bare libcups loop: %.3f s (%.2f ms per job)\n", bare, bare * 1e3 / count);
        std::printf("CupsJobSubmitter:  %.3f s (%.2f ms per job)\n", submitter,
                    submitter * 1e3 / count);
        std::printf("ratio submitter / bare: %.2f\n", submitter / bare);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "submitter_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
