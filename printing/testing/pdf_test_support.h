#pragma once

// What the tests of the PDF printer share: a sink that keeps documents,
// sheets with fixed problems, and the command-line tools that read PDFs.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "printing/error.h"
#include "printing/pdf_printer.h"
#include "problems/problem_list.h"

namespace horomi {

// Keeps every document; throws Error on write while fail is set.
class BufferSink final : public PdfJobSink {
public:
    void beginCommand() override { ++commands; }
    void write(std::span<const std::byte> pdf) override {
        lastData = pdf.data();
        if (fail) {
            throw Error("sink failure");
        }
        documents.emplace_back(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    }

    std::vector<std::string> documents;
    int commands = 0;
    bool fail = false;
    const std::byte* lastData = nullptr;
};

// count problems with every digit, both signs and the two-digit numbers
// 10-12, in a fixed order.
inline void appendFixedProblems(ProblemList& list, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        list.AppendProblem((i * 7) % 13, i % 2 == 0 ? CodePlus : CodeMinus, i % 10,
                           i % 3 == 0 ? CodeMinus : CodePlus, (i * 3) % 12);
    }
}

// A folder of the test's own, removed with everything in it when it goes.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "horomi-pdf-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw Error("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path file(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Runs a shell command line to its end. Arguments are test-made paths and
// numbers, without quotes or spaces.
inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// One image drawing of a PDF as pdfimages -list shows it: the page it is on
// and the image object drawn.
struct ImageDrawing {
    int page = 0;
    int object = 0;
};

inline std::vector<ImageDrawing> imageDrawingsOf(const std::filesystem::path& pdf) {
    std::istringstream lines(runCommand("pdfimages -list " + pdf.string()).output);
    std::string line;
    std::getline(lines, line);  // two header lines
    std::getline(lines, line);
    std::vector<ImageDrawing> drawings;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string skip;
        ImageDrawing drawing;
        fields >> drawing.page;
        for (int column = 1; column < 10; ++column) fields >> skip;
        fields >> drawing.object;
        drawings.push_back(drawing);
    }
    return drawings;
}

}  // namespace horomi
