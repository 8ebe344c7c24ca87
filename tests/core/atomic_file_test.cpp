#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/atomic_file.h"
#include "core/regular_file.h"
#include "harness/small_file_system.h"

namespace tolva {
namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

TEST(AtomicFileTest, ModeOfTheWrittenFile) {
    struct Case {
        const char* what;
        AtomicFileAccess access;
        mode_t existing;  // 0: no file before
        bool throughLink;
        mode_t expected;
    };
    const mode_t umask = ::umask(022);
    const Case cases[] = {
        {"new ordinary file follows the umask", AtomicFileAccess::ordinary, 0, false, 0644},
        {"replaced ordinary file keeps its mode", AtomicFileAccess::ordinary, 0640, false, 0640},
        {"new private file", AtomicFileAccess::ownerOnly, 0, false, 0600},
        {"a private file open to others is made private", AtomicFileAccess::ownerOnly, 0644, false, 0600},
        {"a private file's link target keeps its mode", AtomicFileAccess::ownerOnly, 0644, true, 0644},
        {"an ordinary file's link target keeps its mode", AtomicFileAccess::ordinary, 0604, true, 0604},
        {"a new private file behind a dangling link", AtomicFileAccess::ownerOnly, 0, true, 0600},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString target = dir.path() + QStringLiteral("/target.txt");
        const QString path = c.throughLink ? dir.path() + QStringLiteral("/link.txt") : target;
        if (c.existing) {
            writeBytes(target, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.existing), 0);
        }
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), path));
        }
        ASSERT_EQ(AtomicFile::write(path, "new contents", c.access), std::nullopt) << c.what;
        EXPECT_EQ(bytesOf(target), QByteArray("new contents")) << c.what;
        EXPECT_EQ(modeOf(target), c.expected) << c.what;
        if (c.throughLink) {
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << c.what << ": the link stays";
        }
        const QStringList expectedEntries =
            c.throughLink ? QStringList{"link.txt", "target.txt"} : QStringList{"target.txt"};
        EXPECT_EQ(entriesOf(dir.path()), expectedEntries) << c.what << ": nothing left beside it";
    }
    ::umask(umask);
}

TEST(AtomicFileTest, AChainOfRelativeLinksIsFollowedToItsEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dotfiles/app")));
    writeBytes(dir.path() + QStringLiteral("/dotfiles/app/real.ini"), "old");
    ASSERT_TRUE(QFile::link(QStringLiteral("dotfiles/app/real.ini"), dir.path() + QStringLiteral("/middle")));
    ASSERT_TRUE(QFile::link(QStringLiteral("middle"), dir.path() + QStringLiteral("/first")));
    EXPECT_EQ(AtomicFile::target(dir.path() + QStringLiteral("/first")),
              dir.path() + QStringLiteral("/dotfiles/app/real.ini"));
    ASSERT_EQ(AtomicFile::write(dir.path() + QStringLiteral("/first"), "new"), std::nullopt);
    EXPECT_EQ(bytesOf(dir.path() + QStringLiteral("/dotfiles/app/real.ini")), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/middle")).isSymLink());

    ASSERT_TRUE(QFile::link(QStringLiteral("loop-b"), dir.path() + QStringLiteral("/loop-a")));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop-a"), dir.path() + QStringLiteral("/loop-b")));
    EXPECT_EQ(AtomicFile::target(dir.path() + QStringLiteral("/loop-a")), std::nullopt);
    EXPECT_NE(AtomicFile::write(dir.path() + QStringLiteral("/loop-a"), "x"), std::nullopt);
}

TEST(AtomicFileTest, WhatIsNotARegularFileIsNeverReplaced) {
    QTemporaryDir dir;
    const QString fifo = dir.path() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.path() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {fifo, folder}) {
        const std::optional<AtomicFileError> error = AtomicFile::write(path, "x");
        ASSERT_NE(error, std::nullopt) << path.toStdString();
        EXPECT_TRUE(error->message().contains(QStringLiteral("not a regular file")));
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"fifo", "folder"}));
}

TEST(AtomicFileTest, AFullDiskLeavesTheOldFileWholeAndSaysSo) {
    test::SmallFileSystem disk;
    if (!disk.isAvailable())
        GTEST_SKIP() << "no small file system to fill: " << disk.unavailableReason().toStdString();
    const QString path = disk.root() + QStringLiteral("/file.txt");
    const QByteArray old(3000, 'o');
    ASSERT_EQ(AtomicFile::write(path, old), std::nullopt);
    ASSERT_TRUE(disk.fill());

    // Larger and smaller than a page, and nothing at all: each must fail
    // where the disk refuses, never replace the file.
    for (const QByteArray& bytes : {QByteArray(100000, 'n'), QByteArray(10, 'n')}) {
        const std::optional<AtomicFileError> error = AtomicFile::write(path, bytes);
        ASSERT_NE(error, std::nullopt) << bytes.size();
        EXPECT_TRUE(error->isDiskFull()) << error->message().toStdString();
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(entriesOf(disk.root()), (QStringList{".filler", "file.txt"})) << "no partial file left";
    }

    disk.release();
    ASSERT_EQ(AtomicFile::write(path, "after"), std::nullopt);
    EXPECT_EQ(bytesOf(path), QByteArray("after"));
}

TEST(RegularFileTest, WhatIsFoundAtThePath) {
    using State = RegularFileContent::State;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/file");
    writeBytes(file, QByteArray("text\0more", 9));
    const QString empty = dir.path() + QStringLiteral("/empty");
    writeBytes(empty, {});
    const QString fifo = dir.path() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = dir.path() + QStringLiteral("/dangling");
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), dangling));
    const QString linked = dir.path() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(QStringLiteral("file"), linked));

    struct Case {
        QString path;
        State state;
        QByteArray bytes;
    };
    const Case cases[] = {
        {file, State::readable, QByteArray("text\0more", 9)},
        {empty, State::readable, {}},
        {linked, State::readable, QByteArray("text\0more", 9)},
        {fifo, State::notRegular, {}},  // a FIFO without a writer: would block an ordinary open
        {dir.path(), State::notRegular, {}},
        {QStringLiteral("/dev/null"), State::notRegular, {}},
        {dangling, State::unreadable, {}},
        {dir.path() + QStringLiteral("/missing"), State::absent, {}},
    };
    for (const Case& c : cases) {
        const RegularFileContent content = RegularFile::read(c.path);
        EXPECT_EQ(content.state, c.state) << c.path.toStdString();
        EXPECT_EQ(content.bytes, c.bytes) << c.path.toStdString();
    }
    EXPECT_EQ(RegularFile::read(file, 4).state, State::unreadable) << "larger than allowed";
}

}  // namespace
}  // namespace tolva
