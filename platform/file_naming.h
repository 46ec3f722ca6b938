#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include <QString>

#include "printing/pdf_writer.h"

namespace horomi {

// The file system as numbered files reach it: the real one, or a test's
// (a full disk cannot be had on demand). Every call returns 0 or the
// system's error number (errno).
class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Creates name and opens it for writing, only if nothing has that name
    // yet: a file, a folder or a link (followed or not, dangling or not) all
    // fail with EEXIST. On success handle is the open file.
    virtual int createNew(const QString& name, int& handle) = 0;
    virtual int write(int handle, std::span<const std::byte> data) = 0;
    // Closes the file; a failure means what was written may not be kept.
    virtual int close(int handle) = 0;
    virtual void remove(const QString& name) noexcept = 0;
    // Whether name is a folder (a link to one counts).
    virtual bool isFolder(const QString& name) = 0;
};

// The machine's own file system.
FileLayer& systemFileLayer();

// The name the files of a run get inside a folder that was chosen as the
// output file.
inline constexpr const char* kDefaultOutputFileName = "horomi.pdf";

// Writes documents to files named after a chosen one: the chosen name if
// nothing has it, else "name-2.pdf", "name-3.pdf", ... beside it. A name
// that anything already has (a file, a folder, a link, dangling or not) is
// skipped, never opened or overwritten. A chosen name that ends in a slash
// or is a folder stands for the files "horomi.pdf", "horomi-2.pdf", ...
// inside that folder.
class NumberedFiles {
public:
    explicit NumberedFiles(QString chosen, FileLayer& files = systemFileLayer());

    // Numbering starts afresh from the chosen name (the folder is looked at
    // again): a command never overwrites the files of an earlier one, as
    // their names are taken.
    void restart();

    // Writes the bytes into the next free name and returns it. Throws Error
    // "ファイル「name」に書き込めません（reason）" when the file cannot be
    // created or written; a half-written file is removed.
    QString write(std::span<const std::byte> data);

    // The n-th name (n from 1) for a base file name.
    static QString numberedName(const QString& base, int n);

private:
    QString m_chosen;
    QString m_base;  // the chosen name, or the default name inside the chosen folder
    FileLayer* m_files;
    int m_next = 1;
};

// A sink that writes each document to the next of the numbered files and
// reports each name written.
class NumberedFileSink final : public PdfJobSink {
public:
    NumberedFileSink(QString chosen, std::function<void(const std::string&)> written,
                     FileLayer& files = systemFileLayer());

    void beginCommand() override { m_files.restart(); }
    void write(std::span<const std::byte> pdf) override;

private:
    NumberedFiles m_files;
    std::function<void(const std::string&)> m_written;
};

}  // namespace horomi
