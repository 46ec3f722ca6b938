/*
 * Exercises the naming and writing of numbered output files on a real file system: a taken name is
 * passed over for the next number, a chosen folder gets default names inside it, and a failed
 * write throws an Error and leaves no file behind. The tests work in temporary folders, put
 * obstacles there with occupy(), write documents and compare the names and contents they find
 * afterwards. Errors that are hard to provoke on a real disk come from FailingFileLayer, which is
 * handed to NumberedFiles and passes its other calls on to the system's layer.
 */
#include "platform/file_naming.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "printing/error.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;

// The span only borrows the string's storage. A temporary passed as in write(bytesOf("pdf")) lives
// until that call ends; a span kept longer would dangle.
std::span<const std::byte> bytesOf(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// A file that cannot be opened reads as an empty string, so a missing document shows up as a
// content mismatch. Links are followed.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What stands at a name before the run.
enum class Taken { File, Folder, LinkToFile, DanglingLink, LinkToFolder };

// Link targets are relative, so they resolve in the folder that holds the link.
void occupy(const fs::path& name, Taken what) {
    switch (what) {
        case Taken::File:
            std::ofstream(name) << "kept";
            break;
        case Taken::Folder:
            fs::create_directory(name);
            break;
        case Taken::LinkToFile:
            std::ofstream(name.parent_path() / "target") << "kept";
            fs::create_symlink("target", name);
            break;
        case Taken::DanglingLink:
            // A check that follows links, such as fs::exists, calls this name free although the
            // directory entry is there.
            fs::create_symlink("nowhere/at-all.pdf", name);
            break;
        case Taken::LinkToFolder:
            fs::create_directory(name.parent_path() / "elsewhere");
            fs::create_symlink("elsewhere", name);
            break;
    }
}

TEST(NumberedFiles, EveryNameThatExistsIsSkippedAndLeftAsItWas) {
    struct Case {
        const char* what;
        std::map<std::string, Taken> before;
        std::vector<std::string> written;  // by three documents
    };
    const Case cases[] = {
        {"free names", {}, {"sheet.pdf", "sheet-2.pdf", "sheet-3.pdf"}},
        {"a file", {{"sheet.pdf", Taken::File}}, {"sheet-2.pdf", "sheet-3.pdf", "sheet-4.pdf"}},
        {"a folder", {{"sheet-2.pdf", Taken::Folder}}, {"sheet.pdf", "sheet-3.pdf", "sheet-4.pdf"}},
        {"a link to a file",
         {{"sheet-2.pdf", Taken::LinkToFile}},
         {"sheet.pdf", "sheet-3.pdf", "sheet-4.pdf"}},
        {"a dangling link",
         {{"sheet-2.pdf", Taken::DanglingLink}},
         {"sheet.pdf", "sheet-3.pdf", "sheet-4.pdf"}},
        {"a link to a folder",
         {{"sheet-3.pdf", Taken::LinkToFolder}},
         {"sheet.pdf", "sheet-2.pdf", "sheet-4.pdf"}},
        {"several in a row",
         {{"sheet.pdf", Taken::DanglingLink},
          {"sheet-2.pdf", Taken::File},
          {"sheet-3.pdf", Taken::Folder}},
         {"sheet-4.pdf", "sheet-5.pdf", "sheet-6.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        for (const auto& [name, what] : c.before) {
            occupy(folder / name, what);
        }
        NumberedFiles files(QString::fromStdString((folder / "sheet.pdf").string()));
        std::vector<std::string> written;
        // Three documents show that numbering goes on past an obstacle: with a folder at
        // sheet-2.pdf they land in sheet.pdf, sheet-3.pdf and sheet-4.pdf.
        for (int document = 0; document < 3; ++document) {
            const QString name = files.write(bytesOf("document " + std::to_string(document)));
            written.push_back(fs::path(name.toStdString()).filename().string());
            EXPECT_EQ(contentOf(name.toStdString()), "document " + std::to_string(document));
        }
        EXPECT_EQ(written, c.written);
        EXPECT_FALSE(fs::exists(folder / "nowhere")) << "a dangling link is never followed";
        // Present only in the link-to-file case, where writing through the link would have
        // replaced this text.
        if (fs::exists(folder / "target")) {
            EXPECT_EQ(contentOf(folder / "target"), "kept");
        }
        // A file in here would mean that the link to the folder had been entered.
        EXPECT_TRUE(!fs::exists(folder / "elsewhere") || fs::is_empty(folder / "elsewhere"));
    }
}

TEST(NumberedFiles, AChosenFolderGetsTheDefaultNamesInsideIt) {
    struct Case {
        const char* what;
        std::string chosen;  // relative to the test's folder, which holds out/horomi.pdf
    };
    const Case cases[] = {{"a trailing slash", "out/"}, {"a folder's name", "out"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        fs::create_directory(folder / "out");
        std::ofstream(folder / "out" / "horomi.pdf") << "kept";
        NumberedFiles files(QString::fromStdString(folder.string() + "/" + c.chosen));
        std::vector<std::string> written;
        for (int document = 0; document < 2; ++document) {
            // Taken relative to the test's folder so that "out/" is part of the comparison; a file
            // put beside the folder would not match.
            written.push_back(
                fs::relative(files.write(bytesOf("pdf")).toStdString(), folder).string());
        }
        const std::vector<std::string> want{"out/horomi-2.pdf", "out/horomi-3.pdf"};
        EXPECT_EQ(written, want) << "the file already there is kept";
        EXPECT_EQ(contentOf(folder / "out" / "horomi.pdf"), "kept");
        EXPECT_FALSE(fs::exists(folder / "-2")) << "never a name made of the number alone";
    }

    // A trailing slash on a folder that does not exist names no file.
    QTemporaryDir dir;
    // Constructed outside the try block, because the error is expected from write() and not from
    // the constructor.
    NumberedFiles files(dir.path() + QStringLiteral("/missing/"));
    try {
        files.write(bytesOf("pdf"));
        ADD_FAILURE() << "written";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ファイル「" + dir.path().toStdString() +
                      "/missing/horomi.pdf」に書き込めません（フォルダがありません）");
    }
}

// A file layer of the test's own over the real one: fails the call named
// with the error given, for the names that match.
class FailingFileLayer final : public FileLayer {
public:
    enum class Call { None, Create, Write, Close };

    // Only this call looks at failOn. write() and close() get a handle without a name, so once
    // armed they fail for whichever file is open. A simulated failure returns before the real
    // layer runs, so nothing is created.
    int createNew(const QString& name, int& handle) override {
        if (failing == Call::Create && name.endsWith(failOn)) return error;
        return systemFileLayer().createNew(name, handle);
    }
    int write(int handle, std::span<const std::byte> data) override {
        if (failing == Call::Write && !data.empty()) {
            // Part of the document reaches the disk before it is full.
            systemFileLayer().write(handle, data.first(data.size() / 2));
            return error;
        }
        return systemFileLayer().write(handle, data);
    }
    int close(int handle) override {
        // The real close comes first, so the handle is released even when an error is reported.
        const int closed = systemFileLayer().close(handle);
        return failing == Call::Close ? error : closed;
    }
    void remove(const QString& name) noexcept override { systemFileLayer().remove(name); }
    bool isFolder(const QString& name) override { return systemFileLayer().isFolder(name); }

    Call failing = Call::None;
    QString failOn;
    int error = 0;
};

TEST(NumberedFiles, AFailureNamesTheFileAndTheSystemsReasonAndLeavesNoFile) {
    struct Case {
        const char* what;
        FailingFileLayer::Call call;
        int error;
        const char* reason;
    };
    // EXDEV stands for errors without a wording of their own: the message then carries the number,
    // which is 18 on Linux.
    const Case cases[] = {
        {"a full disk while writing", FailingFileLayer::Call::Write, ENOSPC,
         "ディスクがいっぱいです"},
        {"a full quota at close", FailingFileLayer::Call::Close, EDQUOT, "ディスクがいっぱいです"},
        {"no permission", FailingFileLayer::Call::Create, EACCES, "書き込む権限がありません"},
        {"a read-only file system", FailingFileLayer::Call::Create, EROFS,
         "読み取り専用のファイルシステムです"},
        {"a broken disk", FailingFileLayer::Call::Write, EIO, "ディスクの読み書きに失敗しました"},
        {"anything else", FailingFileLayer::Call::Create, EXDEV, "システムのエラー 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        FailingFileLayer layer;
        NumberedFiles files(QString::fromStdString((folder / "sheet.pdf").string()), layer);
        // Written while failing is still None, so sheet.pdf is taken and the armed failure meets
        // sheet-2.pdf.
        files.write(bytesOf("first"));
        layer.failing = c.call;
        layer.failOn = QStringLiteral("sheet-2.pdf");
        layer.error = c.error;
        const std::string second = (folder / "sheet-2.pdf").string();
        try {
            files.write(bytesOf("second document"));
            ADD_FAILURE() << "written";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "ファイル「" + second + "」に書き込めません（" + c.reason + "）");
        }
        // In the close case the whole document is already on disk when the error arrives, so it
        // has to be removed just like a half-written one.
        EXPECT_FALSE(fs::exists(second)) << "no half-written file stays";
        EXPECT_EQ(contentOf(folder / "sheet.pdf"), "first");
    }
}

TEST(NumberedFiles, ACommandStartsAgainFromTheChosenNameAndOverwritesNothing) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    std::vector<std::string> written;
    NumberedFileSink recording(
        QString::fromStdString((folder / "sheet.pdf").string()),
        [&](const std::string& name) { written.push_back(fs::path(name).filename().string()); });
    recording.write(bytesOf("1"));
    recording.write(bytesOf("2"));
    // Made between the two commands, so it is an obstacle the first command never met.
    fs::create_symlink("gone", folder / "sheet-4.pdf");
    // Numbering restarts at sheet.pdf, but the first two names are taken: "3" goes to sheet-3.pdf,
    // and "4" passes over the dangling sheet-4.pdf to sheet-5.pdf.
    recording.beginCommand();
    recording.write(bytesOf("3"));
    recording.write(bytesOf("4"));
    EXPECT_EQ(written,
              (std::vector<std::string>{"sheet.pdf", "sheet-2.pdf", "sheet-3.pdf", "sheet-5.pdf"}));
    EXPECT_EQ(contentOf(folder / "sheet.pdf"), "1");
}

}  // namespace
}  // namespace horomi
