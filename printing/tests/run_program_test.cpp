#include "printing/testing/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace horomi {
namespace {

// Output far past what a pipe holds, written faster than the reader polls:
// all of it is kept and the program ends as it would on a terminal. The
// reports of poppler's tools on a sheet of many pictures are that long.
TEST(RunProgramTest, KeepsOutputLongerThanAPipeHoldsFromEitherStream) {
    constexpr std::size_t kBytes = 1'000'000;
    const std::string size = std::to_string(kBytes);
    struct Case {
        const char* what;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"standard output", {"head", "-c", size, "/dev/zero"}},
        {"standard error", {"sh", "-c", "head -c " + size + " /dev/zero >&2"}},
    };
    for (const Case& c : cases) {
        const CommandResult result = runProgram(c.command);
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(result.output.size(), kBytes) << c.what;
    }
}

}  // namespace
}  // namespace horomi
