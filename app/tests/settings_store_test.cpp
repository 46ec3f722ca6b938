/*
 * Puts four kinds of bad settings file at one path in a temporary folder and checks that load()
 * answers each with the default Choices(). A save() through the same store must then work wherever
 * the path can hold a file. Each pass clears the path, builds its case, loads and only then saves,
 * since a save first would replace the bad content.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace horomi {
namespace {

TEST(SettingsStore, ABrokenOrUnreadableFileGivesTheDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("horomi.ini"));
    const struct {
        const char* what;
        QByteArray content;
        QFileDevice::Permissions permissions;
    } cases[] = {
        {"not INI", QByteArray::fromHex("00ff5b5b5b0a3d0a01ff"),
         QFile::ReadOwner | QFile::WriteOwner},
        {"unreadable", "[window]\nanswerKeys=true\n", QFile::WriteOwner},
        {"values of the wrong kind",
         "[printer]\npaper=Z99\norientation=sideways\nqueue=a, b\n[window]\npreview=1, 2\n",
         QFile::ReadOwner | QFile::WriteOwner},
        {"a folder in its place", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At most one of these two calls succeeds, remove() on a file or rmdir() on an empty
        // folder, so the path is freed whichever of them the last case left.
        QFile::remove(file);
        QDir(dir.path()).rmdir(QStringLiteral("horomi.ini"));
        // Empty permissions mark the folder row; the other rows all carry WriteOwner.
        if (c.permissions == QFileDevice::Permissions()) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("horomi.ini")));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
            f.close();
            f.setPermissions(c.permissions);
            if (!(c.permissions & QFile::ReadOwner) && f.open(QIODevice::ReadOnly)) {
                continue;  // an administrator reads it all the same
            }
        }
        const SettingsStore store(file);
        EXPECT_EQ(store.load(), Choices());
        // The next change is stored where a file can be written.
        Choices a5;
        a5.paper = QStringLiteral("A5");
        store.save(a5);
        if (c.permissions != QFileDevice::Permissions()) {
            EXPECT_EQ(store.load().paper, "A5");
        }
    }
}

}  // namespace
}  // namespace horomi
