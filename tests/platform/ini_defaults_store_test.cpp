/*
 * Writes, damages, fills up and reopens settings files in temporary folders and checks what the
 * store leaves on disk and in memory. A second store on the same path often does the checking,
 * because the first could answer from memory. Through the damage tests runs one rule: opening
 * leaves the file as it is, and the first write puts the unreadable original beside it before a
 * readable file takes its place. Raw bytes, folder listings, modes and inode numbers are compared
 * directly where the store's own answers would not show a loss.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QRect>
#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "core/atomic_file.h"
#include "harness/small_file_system.h"
#include "harness/test_environment.h"
#include "platform/linux/ini_defaults_store.h"

namespace tolva {
namespace {

// Masking permissions with this and getting an empty set means that neither the group nor others
// have access of any kind.
constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST(IniDefaultsStoreTest, StandardPathIsUnderTheUsersConfigFolder) {
    EXPECT_EQ(IniDefaultsStore::standardPath(),
              test::sandboxRoot() + QStringLiteral("/config/com.brellin.tarnwick/defaults.ini"));
}

// The byte value holds a NUL and a byte that is not valid UTF-8, and is built with an explicit
// length so that the NUL does not end it.
TEST(IniDefaultsStoreTest, ValuesSurviveANewInstanceWithTheirTypes) {
    QTemporaryDir dir;
    // The folder does not exist yet, so the first setValue() has to create it.
    const QString path = dir.path() + QStringLiteral("/tarnwick/defaults.ini");
    // Bytes that INI text would mangle if they were stored as a string.
    const QByteArray bytes("{\"a\":[1,2],\"b\":\"x=y;z\"}\n\0\xff", 27);
    {
        IniDefaultsStore store(path);
        ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.settings.v1"), bytes));
        ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.radialMenu.enabled"), false));
        ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.gone"), 3));
        ASSERT_TRUE(store.remove(QStringLiteral("Tarnwick.gone")));
    }
    IniDefaultsStore reopened(path);
    const QVariant read = reopened.value(QStringLiteral("Tarnwick.settings.v1"));
    // Checks the type before the content, since a string converted by toByteArray() could hide a
    // lost type.
    EXPECT_EQ(read.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(read.toByteArray(), bytes);
    // A missing key would read as false as well; the contains() check that follows tells the two
    // apart.
    EXPECT_FALSE(reopened.value(QStringLiteral("Tarnwick.radialMenu.enabled")).toBool());
    EXPECT_TRUE(reopened.contains(QStringLiteral("Tarnwick.radialMenu.enabled")));
    EXPECT_FALSE(reopened.contains(QStringLiteral("Tarnwick.gone")));
    EXPECT_FALSE(reopened.value(QStringLiteral("Tarnwick.missing")).isValid());
}

TEST(IniDefaultsStoreTest, AValueTheFileHoldsAlreadyIsNotWrittenAgain) {
    // `other` differs from `value` as little as possible, such as a height of 41 in place of 40,
    // so a coarse comparison would miss the change.
    struct Case {
        const char* key;
        QVariant value;
        QVariant other;
    };
    const Case cases[] = {
        {"flag", true, false},
        {"count", 3, 4},
        {"opacity", 0.9, 0.8},
        {"bytes", QByteArray("{}"), QByteArray("[]")},
        {"frame", QRect(1, 2, 30, 40), QRect(1, 2, 30, 41)},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    {
        IniDefaultsStore store(path);
        for (const Case& c : cases) ASSERT_TRUE(store.setValue(QString::fromLatin1(c.key), c.value));
    }
    // Read back from the file by a new store, as at the next start.
    IniDefaultsStore store(path);
    const auto writtenSince = [&](const QDateTime& mark) { return QFileInfo(path).lastModified() != mark; };
    for (const Case& c : cases) {
        // The file is dated back a day before each round, so a rewrite shows at once, however
        // coarse the file system's time stamps are.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Read back from the file and not taken from `old`, because the file system may round the
        // time it stores.
        const QDateTime mark = QFileInfo(path).lastModified();
        // An unchanged value still reports success, though the file is not touched.
        EXPECT_TRUE(store.setValue(QString::fromLatin1(c.key), c.value)) << c.key;
        EXPECT_FALSE(writtenSince(mark)) << c.key << " was written again";
        EXPECT_TRUE(store.setValue(QString::fromLatin1(c.key), c.other)) << c.key;
        EXPECT_TRUE(writtenSince(mark)) << c.key << " was not written";
        EXPECT_EQ(IniDefaultsStore(path).value(QString::fromLatin1(c.key)).toString(), c.other.toString()) << c.key;
    }
}

TEST(IniDefaultsStoreTest, FileAndFolderAreReadableByTheOwnerOnly) {
    QTemporaryDir dir;
    // Left for the store to create, so the folder's mode is the store's doing too.
    const QString folder = dir.path() + QStringLiteral("/new-folder");
    const QString path = folder + QStringLiteral("/defaults.ini");
    IniDefaultsStore store(path);
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("v")));
    // The second value differs, so it causes a real write; the mode must hold for a rewritten file
    // as well as a new one.
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("w")));
    EXPECT_EQ(QFileInfo(path).permissions() & kGroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(folder).permissions() & kGroupOrOther, QFileDevice::Permissions());
}

TEST(IniDefaultsStoreTest, AnExistingFileOpenToOthersIsMadePrivateOnTheNextWrite) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=1\n");
    }
    // The file starts out readable by others. Reading it changes nothing about that; the write
    // that follows takes the extra access away.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    IniDefaultsStore store(path);
    EXPECT_EQ(store.value(QStringLiteral("kept")).toInt(), 1);
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("v")));
    EXPECT_EQ(QFileInfo(path).permissions() & kGroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(store.value(QStringLiteral("kept")).toInt(), 1);
}

TEST(IniDefaultsStoreTest, ADamagedFileIsKeptByteForByteBeforeTheFirstWrite) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    QByteArray garbage;
    // 7919 % 256 is 239, an odd number, so each run of 256 steps yields every byte value once,
    // starting with 13 and 252. The result holds NULs, control bytes and invalid UTF-8, and is the
    // same in each run.
    for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919 + 13) % 256));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    // Lists the folder anew on each call, so the same lambda serves before and after the write.
    const auto keptFiles = [&] {
        return QDir(dir.path()).entryList({QStringLiteral("defaults.ini.unreadable-*")}, QDir::Files);
    };
    IniDefaultsStore store(path);
    EXPECT_FALSE(store.contains(QStringLiteral("Tarnwick.settings.v1"))) << "the damaged file reads as empty";
    EXPECT_TRUE(keptFiles().isEmpty()) << "nothing is written before the first write";
    // Compares the bytes on disk, as an empty reading by the store alone would not prove that the
    // file was left alone.
    QFile untouched(path);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), garbage);
    untouched.close();

    // The first write is the point where the damaged bytes have to be kept, because the file is
    // about to be replaced.
    ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.settings.v1"), QByteArray("{}")));
    ASSERT_EQ(keptFiles().size(), 1);
    QFile kept(dir.path() + QLatin1Char('/') + keptFiles().front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    // The copy may hold the same private values as the settings, so it is closed to group and
    // others too.
    EXPECT_EQ(kept.permissions() & kGroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(store.keptUnreadablePath(), kept.fileName());

    // The new file holds our value alone, and reads as ours from now on.
    IniDefaultsStore reopened(path);
    EXPECT_EQ(reopened.value(QStringLiteral("Tarnwick.settings.v1")).toByteArray(), QByteArray("{}"));
    // A further write from a new store makes no second copy, since the file now passes as ours.
    ASSERT_TRUE(reopened.setValue(QStringLiteral("other"), 1));
    EXPECT_EQ(keptFiles().size(), 1) << "kept once";
}

TEST(IniDefaultsStoreTest, WhatCountsAsOurs) {
    struct Case {
        const char* bytes;
        bool ours;
    };
    // Empty input counts as ours, so there is nothing to keep aside. Comments, CRLF line ends and
    // valid UTF-8 pass; a line without an equals sign, an empty key, control bytes and invalid
    // UTF-8 do not. One bad line is enough to fail the whole text, as the unclosed header after a
    // good section shows.
    const Case cases[] = {
        {"", true},
        {"[General]\nTarnwick.settings.v1=@ByteArray({\\\"a\\\":1})\nk=v\n", true},
        {"; comment\r\n[General]\r\nk=v\r\n", true},
        {"[General]\nk=caf\xc3\xa9\n", true},
        {"[General]\njust words\n", false},
        {"[General]\n=v\n", false},
        {"[General]\nk=\x01\x02\n", false},
        {"[General]\nk=\xff\xfe\n", false},
        // Headers and keys QSettings reads under names it would write back
        // differently.
        {"[]General]\nk=v\n", false},
        {"[]\nk=v\n", false},
        {"[a]b]\nk=v\n", false},
        {"[/a]\nk=v\n", false},
        {"[a%2F]\nk=v\n", false},
        {"[General]\n/k=v\n", false},
        {"[General]\na\\\\b=v\n", false},
        {"[%General]\nk=v\n", true},
        {"[a]\nb\\c=v\n", true},
        {"[General]\nk=v\n[broken\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniDefaultsStore::looksLikeOurs(QByteArray(c.bytes)), c.ours) << c.bytes;
}

// An ending such as .unreadable-20260101-000000 adds 27 characters to the name of 240, and 267 is
// more than the 255 bytes that common Linux file systems allow.
TEST(IniDefaultsStoreTest, NothingIsWrittenWhenTheDamagedFileCannotBeKept) {
    QTemporaryDir dir;
    // A name so long that no longer name beside it can exist: the copy
    // cannot be made.
    const QString path = dir.path() + QLatin1Char('/') + QString(240, QLatin1Char('d'));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x01\x02 not ours");
    }
    IniDefaultsStore store(path);
    // With no copy possible the store refuses to write, because writing would destroy the only
    // original. remove() is bound by the same rule.
    EXPECT_FALSE(store.setValue(QStringLiteral("k"), 1));
    EXPECT_FALSE(store.remove(QStringLiteral("k")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x01\x02 not ours"));
}

// A file that cannot be opened gives a marker text and not an empty array, so a lost file is not
// mistaken for an empty one.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden brings in scratch files, whose names begin with a dot, and System brings in entries such
// as FIFOs and broken links; without them leftovers would go unnoticed.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(IniDefaultsStoreTest, AFullDiskLeavesTheFileWholeAndTheValuesAreWrittenOnceThereIsRoom) {
    test::SmallFileSystem disk;
    // The small file system cannot be set up on every machine, so its absence skips the test and
    // does not fail it.
    if (!disk.isAvailable()) GTEST_SKIP() << "no small file system to fill: " << disk.unavailableReason().toStdString();
    const QString folder = disk.root() + QStringLiteral("/config");
    const QString path = folder + QStringLiteral("/defaults.ini");
    IniDefaultsStore store(path);
    ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.settings.v1"), QByteArray(3000, 's')));
    ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.radialMenu.enabled"), true));
    // Taken after two good writes; this is the state the file must still have once the disk is
    // full.
    const QByteArray before = fileBytes(path);

    ASSERT_TRUE(disk.fill());
    // The result is false because the disk was not updated, yet the new value stays in memory and
    // waits for the next write that succeeds.
    EXPECT_FALSE(store.setValue(QStringLiteral("Tarnwick.settings.v1"), QByteArray(5000, 't')));
    EXPECT_EQ(store.lastError(), QStringLiteral("the disk is full"));
    // Fails on disk in the same way, but the key is gone from memory; the reread further down no
    // longer finds it.
    EXPECT_FALSE(store.remove(QStringLiteral("Tarnwick.radialMenu.enabled")));
    EXPECT_EQ(fileBytes(path), before) << "the old file stays whole";
    // The half-written scratch file has to be removed after the failure, or each failed attempt
    // would take up more of the full disk.
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("defaults.ini")}) << "nothing left beside it";
    EXPECT_EQ(store.value(QStringLiteral("Tarnwick.settings.v1")).toByteArray(), QByteArray(5000, 't'))
        << "kept in memory";

    disk.release();
    // Setting one new key writes everything still outstanding: the 5000 bytes and the removal
    // reach the disk along with it.
    ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.NotesWindow.v2"), QRect(1, 2, 3, 4)));
    // A successful write clears the earlier error text.
    EXPECT_TRUE(store.lastError().isEmpty());
    IniDefaultsStore reread(path);
    EXPECT_EQ(reread.value(QStringLiteral("Tarnwick.settings.v1")).toByteArray(), QByteArray(5000, 't'));
    EXPECT_FALSE(reread.contains(QStringLiteral("Tarnwick.radialMenu.enabled")));
    EXPECT_EQ(reread.value(QStringLiteral("Tarnwick.NotesWindow.v2")).toRect(), QRect(1, 2, 3, 4));
}

// The store has to look at what kind of entry it finds before opening it for reading, or the
// constructor would hang here.
TEST(IniDefaultsStoreTest, SomethingOtherThanAFileIsMovedAsideWithoutBlocking) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A FIFO without a writer blocks an ordinary open for good.
    IniDefaultsStore store(path);
    EXPECT_FALSE(store.contains(QStringLiteral("k")));
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), 1));
    // An entry that is not a regular file is treated like a damaged one: it reads as empty and is
    // moved aside at the first write.
    const QString kept = store.keptUnreadablePath();
    ASSERT_FALSE(kept.isEmpty());
    struct stat st {};
    // lstat() looks at the entry without opening it, so the check itself cannot block on the FIFO.
    ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO itself is kept";
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(IniDefaultsStore(path).value(QStringLiteral("k")).toInt(), 1);
}

TEST(IniDefaultsStoreTest, ALinkedFileIsWrittenThroughAndKeepsItsMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dotfiles")));
    const QString target = dir.path() + QStringLiteral("/dotfiles/defaults.ini");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=1\n");
    }
    // The mode is 0644. Access for others is granted on purpose here, to show that a linked file
    // keeps the mode its owner gave it.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config")));
    const QString path = dir.path() + QStringLiteral("/config/defaults.ini");
    // The target is relative and is resolved from the folder of the link, so the store must not
    // resolve it from the working directory.
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/defaults.ini"), path));

    IniDefaultsStore store(path);
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("v")));
    // Renaming a new file onto the link's own path would replace the link and leave the target
    // with the old values.
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link stays";
    // Differs from a plain file, whose access for group and others is taken away at the next
    // write.
    EXPECT_EQ(QFileInfo(target).permissions() & kGroupOrOther, QFileDevice::ReadGroup | QFileDevice::ReadOther);
    IniDefaultsStore reread(target);
    EXPECT_EQ(reread.value(QStringLiteral("kept")).toInt(), 1);
    EXPECT_EQ(reread.value(QStringLiteral("k")).toByteArray(), QByteArray("v"));
}

TEST(IniDefaultsStoreTest, AHeaderReadUnderAnotherNameIsKeptAsideNotRewritten) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    // QSettings would take this header under another name, so writing it back would change the
    // file's meaning; the store counts it as unreadable.
    const QByteArray odd("[]General]\nTarnwick.radialMenu.enabled=false\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(odd);
    }
    IniDefaultsStore store(path);
    ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.settings.v1"), QByteArray("{}")));
    EXPECT_EQ(fileBytes(store.keptUnreadablePath()), odd);
    IniDefaultsStore reread(path);
    // The key under the odd header is not carried over into the new file; its bytes survive in the
    // copy alone.
    EXPECT_FALSE(reread.contains(QStringLiteral("Tarnwick.radialMenu.enabled")));
    EXPECT_EQ(reread.value(QStringLiteral("Tarnwick.settings.v1")).toByteArray(), QByteArray("{}"));
}

// What cannot be read is left out, line by line and section by section; the
// keys under readable headers stay, and the whole file is kept beside it
// byte for byte before the first write.
TEST(IniDefaultsStoreTest, KeysUnderReadableHeadersSurviveWhatCannotBeRead) {
    // `kept` names the keys that must be readable before and after the first write, `leftOut`
    // those that must be missing both times.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList kept;
        QStringList leftOut;
    };
    // An unreadable header ends the section before it, and keys are dropped until the next
    // readable one: after [broken, b is lost and c returns under [other]. Keys of [General] have
    // no prefix, others carry their group, as in group/nested.
    const Case cases[] = {
        {"a header read under another name",
         "[General]\nTarnwick.settings.v1=@ByteArray({})\nsize=3\n[]General]\nTarnwick.radialMenu.enabled="
         "false\n",
         {"Tarnwick.settings.v1", "size"},
         {"Tarnwick.radialMenu.enabled"}},
        {"a header first, keys of a good section after",
         "[]General]\nlost=1\n[General]\nkept=2\n[group]\nnested=3\n",
         {"kept", "group/nested"},
         {"lost"}},
        {"lines that do not read among good ones",
         "[General]\nbefore=1\njust words\nbad=\xff\xfe\nctl=\x01\nafter=2\n",
         {"before", "after"},
         {"bad", "ctl"}},
        {"an unclosed header", "[General]\na=1\n[broken\nb=2\n[other]\nc=3\n", {"a", "other/c"}, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.ini");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        IniDefaultsStore store(path);
        for (const QString& key : c.kept) EXPECT_TRUE(store.contains(key)) << key.toStdString();
        for (const QString& key : c.leftOut) EXPECT_FALSE(store.contains(key)) << key.toStdString();
        // The store has already left out the bad lines in memory, but the file must still hold
        // them, as no copy exists yet.
        EXPECT_EQ(fileBytes(path), c.bytes) << "untouched until the first write";
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("defaults.ini")})
            << "nothing left beside it";

        ASSERT_TRUE(store.setValue(QStringLiteral("new"), 4));
        EXPECT_EQ(fileBytes(store.keptUnreadablePath()), c.bytes) << "the whole file kept aside";
        // Read by a new store, so the kept keys are shown to have been written to the new file and
        // not just remembered.
        IniDefaultsStore reread(path);
        for (const QString& key : c.kept) EXPECT_TRUE(reread.contains(key)) << key.toStdString();
        for (const QString& key : c.leftOut) EXPECT_FALSE(reread.contains(key)) << key.toStdString();
        EXPECT_EQ(reread.value(QStringLiteral("new")).toInt(), 4);
        EXPECT_EQ(reread.keptUnreadablePath(), QString()) << "the new file reads as ours";
    }
}

// A file far larger than ours is never read into memory; it stays whole
// until the first write moves it aside, the same file under another name.
TEST(IniDefaultsStoreTest, AFileFarLargerThanOursIsNotReadAndIsMovedAsideWhole) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    const qint64 size = 1024LL * 1024 * 1024;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=1\n");
        // The text at the top would read as kept=1 if the store parsed it; that the key is missing
        // below shows that the size alone rules the file out.
        ASSERT_TRUE(file.resize(size));  // sparse: costs no disk
    }
    // The inode number is noted before the store opens the file, for comparison after the move.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    IniDefaultsStore store(path);
    EXPECT_FALSE(store.contains(QStringLiteral("kept")));
    EXPECT_EQ(QFileInfo(path).size(), size);

    ASSERT_TRUE(store.setValue(QStringLiteral("k"), 1));
    const QString kept = store.keptUnreadablePath();
    ASSERT_FALSE(kept.isEmpty());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &after), 0);
    // A copy would have a new inode and could take a full gigabyte on disk; a rename costs neither
    // time nor space.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, moved";
    EXPECT_EQ(after.st_size, size);
    // The new file holds just the one key, so nothing of the large file went into it.
    EXPECT_LT(QFileInfo(path).size(), 100);
    EXPECT_EQ(IniDefaultsStore(path).value(QStringLiteral("k")).toInt(), 1);
}

TEST(IniDefaultsStoreTest, BytesKeptAsideGoBesideTheFileOnceAndPrivately) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    IniDefaultsStore store(path);
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), 1));
    const QByteArray bytes(100000, 'b');
    const std::optional<QString> first = store.keepAside(QStringLiteral("Tarnwick.settings.v1.unreadable"), bytes);
    // The same label is used again straight after the first call, so a name made from the label
    // and the current second alone could clash.
    const std::optional<QString> second = store.keepAside(QStringLiteral("Tarnwick.settings.v1.unreadable"), "2");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second) << "an earlier copy is never replaced";
    EXPECT_TRUE(QFileInfo(*first).fileName().startsWith(QStringLiteral("defaults.ini.Tarnwick.settings.v1.unreadable-")));
    EXPECT_EQ(fileBytes(*first), bytes);
    EXPECT_EQ(QFileInfo(*first).permissions() & kGroupOrOther, QFileDevice::Permissions());
    // The 100000 bytes would push the settings file far above this limit if they were stored as a
    // value.
    EXPECT_LT(QFileInfo(path).size(), 100) << "not among the values";
}

// After a kill during a write, the next start clears what the store and
// its writes left beside the file; what is fresh or not named as ours stays.
TEST(IniDefaultsStoreTest, StaleScratchFilesOfAKilledWriteAreRemoved) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    {
        // Creates the real settings file, which the link made below points to and which must
        // survive the clean-up.
        IniDefaultsStore store(path);
        ASSERT_TRUE(store.setValue(QStringLiteral("k"), 1));
    }
    const auto make = [&](const QString& name, int ageSeconds, bool link) {
        const QString entry = dir.path() + QLatin1Char('/') + name;
        if (link)
            ASSERT_TRUE(QFile::link(path, entry));
        else {
            // The file is closed at the end of this block, before its time is set; a later flush
            // would make it look fresh again.
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\npartial");
        }
        const timespec when{std::time(nullptr) - ageSeconds, 0};
        const timespec times[2] = {when, when};
        // AT_SYMLINK_NOFOLLOW dates the link itself. Without it the settings file behind the link
        // would be aged, and the link would stay fresh.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    // A minute beyond the limit, so the entries count as stale with a margin.
    const int old = AtomicFile::kStaleAfterSeconds + 60;
    make(QStringLiteral(".defaults.ini.new-3k9x2"), old, false);
    make(QStringLiteral(".defaults.ini.check-zz81"), old, false);
    make(QStringLiteral(".defaults.ini.read-a0b1c2"), old, true);
    make(QStringLiteral(".defaults.ini.Ab3dE6gH.new"), old, false);
    // Carries a scratch name but is two seconds old, so it could belong to a write still under
    // way.
    make(QStringLiteral(".defaults.ini.new-fresh1"), 2, false);
    // Old enough, but the capitals after new- do not fit the pattern, so it does not count as
    // ours.
    make(QStringLiteral(".defaults.ini.new-UPPER"), old, false);
    // A kept original is no scratch file and stays at whatever age.
    make(QStringLiteral("defaults.ini.unreadable-20260101-000000"), old, false);

    // The four are the new-, check- and read- entries and the one ending in .new; the fresh file,
    // the capitals and the kept original are not counted.
    EXPECT_EQ(IniDefaultsStore::removeStaleScratchFiles(path), 4);
    QStringList left = entriesOf(dir.path());
    // Gives a fixed order by character code, in which the dot comes before letters and capitals
    // before small letters.
    left.sort();
    EXPECT_EQ(left, (QStringList{".defaults.ini.new-UPPER", ".defaults.ini.new-fresh1", "defaults.ini",
                                 "defaults.ini.unreadable-20260101-000000"}));
    // Removing the stale link must delete the link and not the file it leads to.
    EXPECT_EQ(IniDefaultsStore(path).value(QStringLiteral("k")).toInt(), 1) << "the file a link named stays";
}

TEST(IniDefaultsStoreTest, ValuesOfEveryFormQSettingsReadsSurviveAWrite) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A quoted text that starts like a typed value, in a list: QSettings
        // reads a list of variants and writes back a list of texts.
        file.write("[General]\nlist=\"@a\", b\nplain=x, y\nbytes=@ByteArray(z)\n[group]\nnested=1\n");
    }
    IniDefaultsStore store(path);
    // Adding an unrelated key rewrites the whole file, so each of the older values has to pass
    // through reading and writing.
    ASSERT_TRUE(store.setValue(QStringLiteral("other"), 1)) << store.lastError().toStdString();
    IniDefaultsStore reread(path);
    // Compared as texts, because the list may change from variants to strings on the way while its
    // entries stay the same.
    EXPECT_EQ(reread.value(QStringLiteral("list")).toStringList(), (QStringList{"@a", "b"}));
    EXPECT_EQ(reread.value(QStringLiteral("plain")).toStringList(), (QStringList{"x", "y"}));
    EXPECT_EQ(reread.value(QStringLiteral("bytes")).toByteArray(), QByteArray("z"));
    EXPECT_EQ(reread.value(QStringLiteral("group/nested")).toInt(), 1);
    EXPECT_EQ(reread.value(QStringLiteral("other")).toInt(), 1);
}

}  // namespace
}  // namespace tolva
