#pragma once

// What the tests of the PDF writer share: a sink that keeps documents,
// sheets with fixed problems, and files of their own. The documents are read
// back with printing/testing/pdf_reading.h.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "printing/error.h"
#include "printing/pdf_writer.h"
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
        list.appendProblem((i * 7) % 13, i % 2 == 0 ? CodePlus : CodeMinus, i % 10,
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

inline std::filesystem::path writeFile(const std::filesystem::path& path,
                                       const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace horomi
