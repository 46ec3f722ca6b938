/*
 * Turns a chosen output name into a series of numbered files, with exclusive creation deciding
 * which names are free, so that nothing can slip in between a check and the open. restart()
 * settles the base name and sets the counter to 1; write() raises the counter until createNew()
 * succeeds, then writes, closes and returns the name. The counter lives on between writes, so
 * later documents skip names already tried. The sink hands each finished name to its callback.
 */
#include "platform/file_naming.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "printing/error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace horomi {
namespace {

// More numbered files than anyone keeps beside one name: past this the
// folder is taken as unwritable rather than searched for ever.
constexpr int kMaxNumberedFiles = 100000;

class SystemFileLayer final : public FileLayer {
public:
    int createNew(const QString& name, int& handle) override {
#ifdef _WIN32
        const int error = _wsopen_s(&handle, reinterpret_cast<const wchar_t*>(name.utf16()),
                                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                    _SH_DENYNO, _S_IREAD | _S_IWRITE);
        return error;
#else
        // O_EXCL: fails on any name that exists, a link included, which it
        // does not follow.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            return errno;
        }
        handle = fd;
        return 0;
#endif
    }

    int write(int handle, std::span<const std::byte> data) override {
        while (!data.empty()) {
#ifdef _WIN32
            // _write takes an unsigned count but returns an int, so a larger span goes out in
            // pieces of at most 1 GiB.
            const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 30));
            const int n = ::_write(handle, data.data(), static_cast<unsigned>(chunk));
#else
            const ssize_t n = ::write(handle, data.data(), data.size());
#endif
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            // No progress on a span that still has bytes would loop for ever, so it counts as a
            // failure.
            if (n == 0) {
                return EIO;
            }
            data = data.subspan(static_cast<std::size_t>(n));
        }
        return 0;
    }

    int close(int handle) override {
#ifdef _WIN32
        return ::_close(handle) == 0 ? 0 : errno;
#else
        // A file system that writes back late (NFS, a full quota) reports it here.
        return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
#endif
    }

    void remove(const QString& name) noexcept override { QFile::remove(name); }

    bool isFolder(const QString& name) override { return QFileInfo(name).isDir(); }
};

bool endsWithSeparator(const QString& name) {
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QDir::separator());
}

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

[[noreturn]] void fail(const QString& name, int error) {
    throw Error(Cause::FileNotWritable,
                {.file = toUtf8(QDir::toNativeSeparators(name)), .systemError = error});
}

}  // namespace

FileLayer& systemFileLayer() {
    static SystemFileLayer layer;
    return layer;
}

NumberedFiles::NumberedFiles(QString chosen, FileLayer& files)
    : m_chosen(std::move(chosen)), m_files(&files) {
    restart();
}

void NumberedFiles::restart() {
    m_next = 1;
    // A trailing separator means a folder even if none exists; creating a file in it then fails in
    // write().
    if (endsWithSeparator(m_chosen) || m_files->isFolder(m_chosen)) {
        m_base = QDir(m_chosen).filePath(QString::fromUtf8(kDefaultOutputFileName));
    } else {
        m_base = m_chosen;
    }
}

QString NumberedFiles::numberedName(const QString& base, int n) {
    if (n <= 1) {
        return base;
    }
    // completeBaseName() stops at the last dot, so the number goes before the last suffix only:
    // "a.b.pdf" with n = 3 becomes "a.b-3.pdf", and "notes" becomes "notes-3".
    const QFileInfo info(base);
    QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty()) {
        name += QLatin1Char('.') + info.suffix();
    }
    return info.dir().filePath(name);
}

QString NumberedFiles::write(std::span<const std::byte> data) {
    QString name;
    int handle = -1;
    for (;; ++m_next) {
        if (m_next > kMaxNumberedFiles) {
            fail(m_base, EEXIST);
        }
        name = numberedName(m_base, m_next);
        const int error = m_files->createNew(name, handle);
        if (error == 0) {
            break;
        }
        // Only a taken name moves on to the next number; a missing folder or a denied permission
        // ends the search at once.
        if (error != EEXIST) {
            fail(name, error);
        }
    }
    // Moved on even if the write below fails: after a failure at number 1, the next call starts at
    // 2.
    ++m_next;
    int error = m_files->write(handle, data);
    // Closed even after a failed write, and before the removal, since Windows does not delete a
    // file still open here; the write's error takes precedence over the close's.
    const int closed = m_files->close(handle);
    if (error == 0) {
        error = closed;
    }
    if (error != 0) {
        m_files->remove(name);
        fail(name, error);
    }
    return name;
}

NumberedFileSink::NumberedFileSink(QString chosen, std::function<void(const std::string&)> written,
                                   FileLayer& files)
    : m_files(std::move(chosen), files), m_written(std::move(written)) {}

void NumberedFileSink::write(std::span<const std::byte> pdf) {
    m_written(toUtf8(m_files.write(pdf)));
}

}  // namespace horomi
