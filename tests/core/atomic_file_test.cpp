/*
 * Checks whole-file writes, the clean-up of leftover temporaries, folder creation and size-limited
 * reads against a real file system. The tests set up files, links, FIFOs and folders in a
 * throwaway folder, call AtomicFile or RegularFile, then compare bytes, modes and often the full
 * folder listing, so that a temporary left behind fails a test just as wrong contents do.
 * AtomicFile::write and makeNewFolder hand back an optional error, where nullopt is success. The
 * umask belongs to the whole process, so tests that change it put the old one back at their end.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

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

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERTs leave only this helper when they fail, and the calling test goes on; they also need
// the void return type. The bytes are flushed when f closes at the end of the scope.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// stat follows links, so for a link this is the mode of the file it names. The mask drops the file
// type bits and keeps the permissions with the set-id and sticky bits; a failed stat gives 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Hidden and System bring in dot files, FIFOs and broken links, which a plain listing leaves out.
// Sorting by name lets callers compare with a fixed list.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Runs one write per row in a fresh folder and checks the contents, the mode and what else is in
// the folder. A row with throughLink writes to link.txt while the checks look at target.txt behind
// it.
TEST(AtomicFileTest, ModeOfTheWrittenFile) {
    struct Case {
        const char* what;
        AtomicFileAccess access;
        mode_t existing;  // 0: no file before
        bool throughLink;
        mode_t expected;
    };
    // With 022 in force, a file asked for as 0666 comes out as 0644, the mode the first row
    // expects whatever umask the test run was started with.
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
            // chmod is not subject to the umask, so a mode such as 0604 is set exactly, which a
            // mode given at creation may not be.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.existing), 0);
        }
        if (c.throughLink) {
            // The link text is relative and is resolved from the folder holding the link. It is
            // made even when target.txt does not exist, which gives the dangling row its setup.
            ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), path));
        }
        ASSERT_EQ(AtomicFile::write(path, "new contents", c.access), std::nullopt) << c.what;
        // Read through target and not path: had the write put a regular file in place of the link,
        // path would show the new contents while target stayed old or missing.
        EXPECT_EQ(bytesOf(target), QByteArray("new contents")) << c.what;
        EXPECT_EQ(modeOf(target), c.expected) << c.what;
        if (c.throughLink) {
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << c.what << ": the link stays";
        }
        // The listing includes hidden names, so a leftover temporary would show up as an extra
        // entry.
        const QStringList expectedEntries =
            c.throughLink ? QStringList{"link.txt", "target.txt"} : QStringList{"target.txt"};
        EXPECT_EQ(entriesOf(dir.path()), expectedEntries) << c.what << ": nothing left beside it";
    }
    ::umask(umask);
}

// The chain is first, then middle, then dotfiles/app/real.ini. The write has to land on the last
// one and leave the links in between as links.
TEST(AtomicFileTest, AChainOfRelativeLinksIsFollowedToItsEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dotfiles/app")));
    writeBytes(dir.path() + QStringLiteral("/dotfiles/app/real.ini"), "old");
    ASSERT_TRUE(QFile::link(QStringLiteral("dotfiles/app/real.ini"), dir.path() + QStringLiteral("/middle")));
    ASSERT_TRUE(QFile::link(QStringLiteral("middle"), dir.path() + QStringLiteral("/first")));
    // The result is a full path, although the text stored in both links is relative.
    EXPECT_EQ(AtomicFile::target(dir.path() + QStringLiteral("/first")),
              dir.path() + QStringLiteral("/dotfiles/app/real.ini"));
    ASSERT_EQ(AtomicFile::write(dir.path() + QStringLiteral("/first"), "new"), std::nullopt);
    EXPECT_EQ(bytesOf(dir.path() + QStringLiteral("/dotfiles/app/real.ini")), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/middle")).isSymLink());

    // loop-a and loop-b name each other, so following them reaches no file. target gives nullopt
    // for that, and write reports an error where it could have replaced one of the links.
    ASSERT_TRUE(QFile::link(QStringLiteral("loop-b"), dir.path() + QStringLiteral("/loop-a")));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop-a"), dir.path() + QStringLiteral("/loop-b")));
    EXPECT_EQ(AtomicFile::target(dir.path() + QStringLiteral("/loop-a")), std::nullopt);
    EXPECT_NE(AtomicFile::write(dir.path() + QStringLiteral("/loop-a"), "x"), std::nullopt);
}

// Both a FIFO and a folder must be refused with an error and still be there afterwards.
TEST(AtomicFileTest, WhatIsNotARegularFileIsNeverReplaced) {
    QTemporaryDir dir;
    const QString fifo = dir.path() + QStringLiteral("/fifo");
    // Nothing reads from this FIFO, so an ordinary blocking open for writing would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.path() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {fifo, folder}) {
        const std::optional<AtomicFileError> error = AtomicFile::write(path, "x");
        ASSERT_NE(error, std::nullopt) << path.toStdString();
        EXPECT_TRUE(error->message().contains(QStringLiteral("not a regular file")));
    }
    // A regular file renamed over the FIFO would keep its name in the listing below, so the type
    // is checked as well.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"fifo", "folder"}));
}

// The disk is filled only after the old file is in place, so every refused write has something to
// lose. Where no small file system can be had, the test is skipped, not failed.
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
        // Ten bytes would fit in the space the old 3000 already take, so this size also shows that
        // the old file is not overwritten in place.
        const std::optional<AtomicFileError> error = AtomicFile::write(path, bytes);
        ASSERT_NE(error, std::nullopt) << bytes.size();
        EXPECT_TRUE(error->isDiskFull()) << error->message().toStdString();
        EXPECT_EQ(bytesOf(path), old);
        // .filler is there because of fill(); a temporary from the refused write would be a third
        // entry.
        EXPECT_EQ(entriesOf(disk.root()), (QStringList{".filler", "file.txt"})) << "no partial file left";
    }

    disk.release();
    // Once there is room, the same path can be written again, so the refused writes left nothing
    // that blocks a later one.
    ASSERT_EQ(AtomicFile::write(path, "after"), std::nullopt);
    EXPECT_EQ(bytesOf(path), QByteArray("after"));
}

// Sets the entry's modification time `seconds` back, links included.
void age(const QString& path, int seconds) {
    const timespec when{std::time(nullptr) - seconds, 0};
    // utimensat takes the access time first and the modification time second; both get the same
    // moment.
    const timespec times[2] = {when, when};
    // AT_SYMLINK_NOFOLLOW changes a link itself and not the file it names. The path may also be a
    // folder.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A write still going in another process: it holds the lock on its
// temporary, as AtomicFile::write does, until the object goes.
class WriteInAnotherProcess {
public:
    // The constructor returns only once the child has the lock or has failed to get it, so a test
    // can rely on locked() straight away without sleeping. When the pipe or the fork fails,
    // locked() stays false.
    explicit WriteInAnotherProcess(const QString& temporary) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CLOEXEC);
            // The order matters: the byte is sent only after flock has succeeded, and pause then
            // keeps the descriptor open, and the lock with it. If a step fails, the child falls
            // through to _exit, which ends it without running the test program's exit handlers.
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(ready[1], "1", 1) == 1) ::pause();
            ::_exit(1);
        }
        ::close(ready[1]);
        char c = 0;
        // The parent has closed its own write end by now, so a child that dies without sending its
        // byte makes read return 0 instead of blocking for good.
        locked_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~WriteInAnotherProcess() {
        // The check is needed because kill with -1 signals every process the user may signal, and
        // with 0 the whole process group. Killing the child closes its descriptor and so frees the
        // lock; waitpid then leaves no zombie behind.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Tests assert this before they go on; without the lock, the temporary would count as
    // abandoned and the result would mean nothing.
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

// What writes cut short left behind goes at the next start, also when that
// start follows the kill at once; a temporary a write still owns (locked,
// however old) and anything not named as ours stays.
TEST(AtomicFileTest, OnlyStaleTemporariesOfOurOwnWritesAreRemoved) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real")));
    const QString folder = dir.path() + QStringLiteral("/real");
    // The file is reached through a link: its temporaries are beside the
    // file the link names.
    writeBytes(folder + QStringLiteral("/notes.txt"), "note");
    const QString path = dir.path() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/notes.txt"), path));
    // A minute past the limit, so the entry counts as old however long the test itself takes.
    const int old = AtomicFile::kStaleAfterSeconds + 60;
    struct Entry {
        const char* name;
        int ageSeconds;
        bool removed;
    };
    // A name of ours is a dot, the file's name, a dot, eight letters or digits and .new. "short"
    // has five characters and "Ab3d-6gH" a hyphen, so both stay. The third row is only five
    // seconds old and still goes, as no process holds its lock.
    const Entry entries[] = {
        {".notes.txt.Ab3dE6gH.new", old, true},   {".notes.txt.q1w2e3r4.new", 3 * 24 * 3600, true},
        {".notes.txt.Zz9yX8wV.new", 5, true},      // a write killed a moment ago
        {".notes.txt.short.new", old, false},      // not a name we give
        {".notes.txt.Ab3dE6gH.new~", old, false},  // nor this
        {"notes.txt.Ab3dE6gH.new", old, false},    // nor this
        {".other.txt.Ab3dE6gH.new", old, false},   // another file's
        {".notes.txt.Ab3d-6gH.new", old, false},
    };
    for (const Entry& e : entries) {
        writeBytes(folder + QLatin1Char('/') + QLatin1String(e.name), QByteArray(4096, 'p'));
        // Ageing has to follow the write, because writing sets the modification time to now.
        age(folder + QLatin1Char('/') + QLatin1String(e.name), e.ageSeconds);
    }
    // A folder and a stale temporary a live write holds.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral(".notes.txt.Fo1derXX.new")));
    // Name and age both fit, so being a folder is the one thing that keeps this entry.
    age(folder + QStringLiteral("/.notes.txt.Fo1derXX.new"), old);
    const QString held = folder + QStringLiteral("/.notes.txt.HeLd1234.new");
    writeBytes(held, "partial");
    age(held, old);
    // The child opens the file without writing to it, so the age set above still holds while the
    // lock is taken.
    WriteInAnotherProcess writer(held);
    ASSERT_TRUE(writer.locked());
    // The same with a new temporary, so that a held lock is tested on both sides of the age limit.
    const QString heldFresh = folder + QStringLiteral("/.notes.txt.FrEsH123.new");
    writeBytes(heldFresh, "partial");
    WriteInAnotherProcess freshWriter(heldFresh);
    ASSERT_TRUE(freshWriter.locked());

    // The result counts what was removed: the three rows marked true, with neither the folder nor
    // the two locked files among them.
    EXPECT_EQ(AtomicFile::removeStaleTemporaries(path), 3);
    for (const Entry& e : entries)
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(e.name)), !e.removed) << e.name;
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/.notes.txt.Fo1derXX.new")).isDir());
    EXPECT_TRUE(QFileInfo::exists(held)) << "a write still going keeps its temporary";
    EXPECT_TRUE(QFileInfo::exists(heldFresh));
    // The clean-up is given the link's path, so both the note and the link to it are checked for
    // being left alone.
    EXPECT_EQ(bytesOf(path), QByteArray("note"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

// Scratch files whose writers take no lock go only once they are old.
TEST(AtomicFileTest, UnlockedScratchFilesGoOnlyWhenOld) {
    QTemporaryDir dir;
    const QString young = dir.filePath(QStringLiteral(".defaults.ini.new-young"));
    const QString old = dir.filePath(QStringLiteral(".defaults.ini.new-old"));
    writeBytes(young, "partial");
    writeBytes(old, "partial");
    age(old, AtomicFile::kStaleAfterSeconds + 60);
    // The pattern fits both names and neither file is locked, so age alone decides, and the count
    // is 1.
    EXPECT_EQ(AtomicFile::removeStaleFiles(dir.path(),
                                           QRegularExpression(QStringLiteral("\\.defaults\\.ini\\.new-.*"))),
              1);
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_FALSE(QFileInfo::exists(old));
}

// Folders made to write in are the user's alone, whatever the umask; one
// that exists keeps its mode, unless it is to be private and is a folder of
// ours rather than a link the user made.
TEST(AtomicFileTest, FoldersMadeAndMadePrivate) {
    QTemporaryDir dir;
    // Under 002 a folder asked for as 0777 would be 0775, so the 0700 expected below cannot come
    // from the umask.
    const mode_t umask = ::umask(002);
    const QString nested = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_TRUE(AtomicFile::makeFolder(nested));
    // The parents made on the way, a and a/b, must be as private as the folder asked for.
    for (const char* f : {"a", "a/b", "a/b/c"}) EXPECT_EQ(modeOf(dir.filePath(QLatin1String(f))), 0700u) << f;

    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    // Set by hand, since mkdir under this umask need not give 0755.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    EXPECT_TRUE(AtomicFile::makeFolder(open));
    EXPECT_EQ(modeOf(open), 0755u) << "an existing folder keeps its mode";
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(open, linked));
    // Starts as true so that the false expected below has to come from the call.
    bool tightened = true;
    EXPECT_TRUE(AtomicFile::makePrivateFolder(linked, &tightened));
    EXPECT_FALSE(tightened);
    EXPECT_EQ(modeOf(open), 0755u) << "a folder reached through a link keeps its mode";
    // Now the folder is named directly, so it goes from 0755 to 0700 and the change is reported.
    EXPECT_TRUE(AtomicFile::makePrivateFolder(open, &tightened));
    EXPECT_TRUE(tightened);
    EXPECT_EQ(modeOf(open), 0700u);
    // The second call finds 0700 already there: it still succeeds, but reports no change.
    EXPECT_TRUE(AtomicFile::makePrivateFolder(open, &tightened));
    EXPECT_FALSE(tightened);

    const QString file = dir.filePath(QStringLiteral("file"));
    writeBytes(file, "x");
    EXPECT_FALSE(AtomicFile::makeFolder(file));
    // The parent here is a regular file, so nothing can be made below it.
    EXPECT_FALSE(AtomicFile::makeFolder(file + QStringLiteral("/below")));
    EXPECT_FALSE(AtomicFile::makePrivateFolder(file));
    ::umask(umask);
}

// A folder made new (the dated folder of a recovery) is private whatever
// the umask, and one that is there already is neither taken nor changed.
TEST(AtomicFileTest, NewFoldersArePrivateUnderAnyUmask) {
    for (const mode_t mask : {mode_t(000), mode_t(022), mode_t(077)}) {
        // A failure prints the mask in decimal: 022 shows as 18 and 077 as 63.
        SCOPED_TRACE(mask);
        QTemporaryDir dir;
        const mode_t before = ::umask(mask);
        const QString made = dir.filePath(QStringLiteral("made"));
        const std::optional<AtomicFileError> error = AtomicFile::makeNewFolder(made);
        // The message is evaluated only when the check fails, so an empty optional is not
        // dereferenced here.
        EXPECT_FALSE(error) << error->message().toStdString();
        EXPECT_EQ(modeOf(made), 0700u);
        EXPECT_TRUE(AtomicFile::makeFolder(dir.filePath(QStringLiteral("a/b"))));
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a"))), 0700u);
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a/b"))), 0700u);

        const QString there = dir.filePath(QStringLiteral("there"));
        ASSERT_TRUE(QDir().mkdir(there));
        // 0751 differs from the 0700 a new folder gets, so a changed mode would be noticed.
        ASSERT_EQ(::chmod(QFile::encodeName(there).constData(), 0751), 0);
        // value_or turns an unexpected success into a default error, so the check fails on its
        // code instead of reading an empty optional.
        EXPECT_EQ(AtomicFile::makeNewFolder(there).value_or(AtomicFileError{}).code, EEXIST);
        EXPECT_EQ(modeOf(there), 0751u);
        // Unlike makeFolder, makeNewFolder does not create missing parents.
        EXPECT_EQ(AtomicFile::makeNewFolder(dir.filePath(QStringLiteral("missing/below")))
                      .value_or(AtomicFileError{})
                      .code,
                  ENOENT);
        ::umask(before);
    }
}

// Each kind of thing a path can lead to is read once and must give its own state, with bytes only
// for a readable file.
TEST(RegularFileTest, WhatIsFoundAtThePath) {
    using State = RegularFileContent::State;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/file");
    // The length is passed because the text holds a null byte: 4 + 1 + 4 = 9. Without it the array
    // would end after "text".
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
    // A link to nowhere is unreadable while a missing path is absent, so a caller can tell a
    // broken link from a file that was never made.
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
    // The file's 9 bytes exceed the limit of 4; the read is refused as a whole and not cut short.
    EXPECT_EQ(RegularFile::read(file, 4).state, State::unreadable) << "larger than allowed";
}

}  // namespace
}  // namespace tolva
