/*
 * Exercises NotesFileStore against real files in a temporary folder: saving, reading, removing,
 * and what happens to content it cannot read. A read sorts the path into Absent, Readable or
 * Unreadable, and a later save or remove acts on what is there: readable text is replaced or
 * deleted, while unreadable content is first renamed to a notes.txt.unreadable- name beside the
 * note. The tests look at the disk directly through small helpers, so a fault shared by the
 * store's reader and writer would still show.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/notes_file_store.h"
#include "qt_printers.h"

namespace tolva {
namespace {

// The marker for a file that cannot be opened keeps it apart from an empty file, which gives an
// empty array.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT here returns from this helper alone; the calling test goes on, with the failure
// recorded. The folder must already exist, because QFile does not create it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The note's folder is not created up front, so tests can check that the store makes it on save;
// tests that plant a file call mkpath first. The temporary tree goes away with dir_ after each
// test.
class NotesFileStoreTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.path() + "/com.brellin.tarnwick"; }
    QString file() const { return folder() + "/notes.txt"; }
    // A new store for each call means nothing can be answered from state kept in an earlier
    // object; what a test reads back has to come from disk.
    NotesFileStore store() const { return NotesFileStore(QUrl::fromLocalFile(file())); }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    QStringList entries() const {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    // QDir::System is needed because Qt counts a FIFO as a system file and would otherwise leave
    // it out of the list.
    QStringList asideFiles() const {
        return QDir(folder()).entryList({"notes.txt.unreadable-*"},
                                        QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(NotesFileStoreTest, DefaultLocationIsInTheUsersDataFolderAndCreatesNothing) {
    // The environment of the test run has to set XDG_DATA_HOME; without it the test stops here
    // instead of looking into the real data folder.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    const QUrl url = NotesFileStore::defaultUrl("com.brellin.tarnwick");
    EXPECT_EQ(url, QUrl::fromLocalFile(data + "/com.brellin.tarnwick/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(data + "/com.brellin.tarnwick"));
    EXPECT_EQ(NotesFileStore(url).fileUrl(), url);
}

TEST_F(NotesFileStoreTest, TextRoundTripsExactlyAndCreatesMissingFolders) {
    // The length 8 is passed for the text with a NUL since fromUtf8 would otherwise stop after
    // "with". The last text is 300000 characters of two bytes each, so 600000 bytes on disk.
    const QString texts[] = {
        "first line\nsecond line",
        "",
        "   ",
        QString::fromUtf8("\u00e9t\u00e9 \U0001F600\r\n\ttabs\n\n"),
        QString::fromUtf8("with\0nul", 8),
        QString(300000, QChar(u'\u00fc')),
    };
    for (const QString& text : texts) {
        ASSERT_EQ(store().save(text), std::nullopt);
        EXPECT_EQ(bytesOf(file()), text.toUtf8()) << "plain UTF-8, nothing added";
        const NotesFileContent content = store().read();
        EXPECT_EQ(content.state, NotesFileState::Readable);
        EXPECT_EQ(content.text, text);
        EXPECT_EQ(store().load(), text);
    }
    EXPECT_EQ(entries(), QStringList{"notes.txt"}) << "no temporary files left behind";
}

TEST_F(NotesFileStoreTest, TheNoteIsReadableByItsOwnerOnly) {
    // Execute bits are not in the mask, so they are not checked.
    const auto groupOrOthers =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // A new file, and one an older version left readable to everybody.
    ASSERT_EQ(store().save("private"), std::nullopt);
    EXPECT_EQ(QFile::permissions(file()) & groupOrOthers, 0);
    EXPECT_TRUE(QFile::permissions(file()) & QFileDevice::ReadOwner);
    ASSERT_TRUE(QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(store().save("still private"), std::nullopt);
    EXPECT_EQ(QFile::permissions(file()) & groupOrOthers, 0);
    EXPECT_EQ(bytesOf(file()), "still private");
}

TEST_F(NotesFileStoreTest, MissingFileAndRemoval) {
    EXPECT_EQ(store().read().state, NotesFileState::Absent);
    EXPECT_EQ(store().load(), "");
    EXPECT_EQ(store().remove(), std::nullopt) << "nothing to remove is fine";
    // Reading, loading and removing must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(folder()));

    ASSERT_EQ(store().save("note"), std::nullopt);
    EXPECT_EQ(store().remove(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_EQ(store().read().state, NotesFileState::Absent);
    EXPECT_EQ(store().load(), "");
}

TEST_F(NotesFileStoreTest, SaveReplacesTheFileAtomically) {
    const QByteArray old = QByteArray("old note ").repeated(10000);
    ASSERT_EQ(store().save(QString::fromUtf8(old)), std::nullopt);
    // A reader that opened the old note keeps reading all of it: the new note
    // arrives as a new file put in its place, never by rewriting in place.
    QFile reader(file());
    // Nothing is read before the second save, so the 90000 bytes of the old note must come through
    // the handle after the path already names the new file.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_EQ(store().save("new"), std::nullopt);
    EXPECT_EQ(reader.readAll(), old);
    EXPECT_EQ(bytesOf(file()), "new");
    EXPECT_EQ(entries(), QStringList{"notes.txt"});
}

TEST_F(NotesFileStoreTest, FailuresAreReportedAndWriteNothing) {
    // The folder cannot be created where a file stands.
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
    writeBytes(folder(), "a file, not a folder");
    const auto error = store().save("text");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->message().isEmpty());
    EXPECT_EQ(bytesOf(folder()), "a file, not a folder");
    // The note's path now runs through a plain file, so it cannot be opened and load falls back to
    // empty text.
    EXPECT_EQ(store().load(), "");
}

// Text another program wrote in another encoding, or bytes that are not text.
TEST_F(NotesFileStoreTest, UnreadableFileIsMovedAsideBeforeTheFirstWriteAndNeverLost) {
    // The last two rows look well formed to a lax decoder: ed a0 80 would give the surrogate
    // U+D800 and c0 af a slash spelled in two bytes. UTF-8 forbids both, so the store must refuse
    // them.
    const QByteArray unreadable[] = {
        "caf\xe9 cr\xe8me",  // Latin-1
        "\xff\xfe"
        "a\0b\0",            // UTF-16 with its mark
        "ends inside \xc3",  // truncated sequence
        "\xed\xa0\x80 surrogate",
        "\xc0\xaf overlong",
    };
    for (const QByteArray& bytes : unreadable) {
        // Starting from an empty folder keeps the aside copy of the previous round out of the
        // count below.
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        writeBytes(file(), bytes);

        const NotesFileContent content = store().read();
        EXPECT_EQ(content.state, NotesFileState::Unreadable) << bytes.toHex().toStdString();
        EXPECT_EQ(content.text, "");
        EXPECT_EQ(bytesOf(file()), bytes) << "reading changes nothing";

        ASSERT_EQ(store().save("typed after start"), std::nullopt);
        EXPECT_EQ(bytesOf(file()), "typed after start");
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1) << bytes.toHex().toStdString();
        EXPECT_EQ(bytesOf(folder() + "/" + aside.first()), bytes);

        // Later saves keep the moved copy as it is.
        ASSERT_EQ(store().save("more"), std::nullopt);
        // The file now holds readable text, so this save replaces it without adding another aside
        // copy.
        EXPECT_EQ(asideFiles(), aside);
    }
}

// A file over the limit is not read and is kept whole like an unreadable
// one; a file of exactly the limit is read.
TEST_F(NotesFileStoreTest, AFileOverTheLimitIsNotReadAndIsKeptWhole) {
    // The limit itself is still accepted; one byte more is not. The last row is 1 GiB, and the
    // shift is done in qint64.
    const struct {
        qint64 bytes;
        bool read;
    } cases[] = {{NotesFileStore::kMaximumBytes, true},
                 {NotesFileStore::kMaximumBytes + 1, false},
                 {qint64(1) << 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        {  // Sparse: no disk is filled.
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(c.bytes));
        }
        // The unwritten file reads as NUL bytes. Each is one valid UTF-8 character, so the text of
        // the readable case is as long as the file. The bytes field carries the size just for the
        // file that was too large.
        const NotesFileContent content = store().read();
        EXPECT_EQ(content.state, c.read ? NotesFileState::Readable : NotesFileState::Unreadable);
        EXPECT_EQ(content.tooLarge, !c.read);
        EXPECT_EQ(content.text.size(), c.read ? c.bytes : 0);
        EXPECT_EQ(content.bytes, c.read ? 0 : c.bytes);
        // A readable file would simply be replaced by a save, leaving no aside copy to check.
        if (c.read) continue;

        ASSERT_EQ(store().save("a new note"), std::nullopt);
        EXPECT_EQ(bytesOf(file()), "a new note");
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        // The size is taken from the file's metadata, which avoids loading 1 GiB into memory.
        EXPECT_EQ(QFileInfo(folder() + "/" + aside.first()).size(), c.bytes) << "kept whole";
    }
}

TEST_F(NotesFileStoreTest, RemovingAnUnreadableFileMovesItAsideAndEveryCopySurvives) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(file(), "first \xe9");
    ASSERT_EQ(store().remove(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file()));
    ASSERT_EQ(asideFiles().size(), 1);

    // A second unreadable file within the same second gets a name of its own.
    writeBytes(file(), "second \xe9");
    // Saving empty text leaves an empty note in place, whereas remove leaves none; both have to
    // move the unreadable bytes away first.
    ASSERT_EQ(store().save(""), std::nullopt);
    EXPECT_EQ(bytesOf(file()), "");
    writeBytes(file(), "third \xe9");
    ASSERT_EQ(store().remove(), std::nullopt);

    QList<QByteArray> kept;
    for (const QString& name : asideFiles()) kept << bytesOf(folder() + "/" + name);
    // Sorting by content frees the comparison from how the aside names happen to be formed and
    // ordered.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (QList<QByteArray>{"first \xe9", "second \xe9", "third \xe9"}));
}

TEST_F(NotesFileStoreTest, FolderInPlaceOfTheFileIsKept) {
    // Creates a folder at the note's own path. It has to be moved as a whole, with its content,
    // for the save to put a file there.
    ASSERT_TRUE(QDir().mkpath(file()));
    writeBytes(file() + "/inside.txt", "keep me");
    EXPECT_EQ(store().read().state, NotesFileState::Unreadable);
    ASSERT_EQ(store().save("note"), std::nullopt);
    EXPECT_EQ(bytesOf(file()), "note");
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(bytesOf(folder() + "/" + asideFiles().first() + "/inside.txt"), "keep me");
}

TEST_F(NotesFileStoreTest, AFifoInPlaceOfTheFileNeitherBlocksNorIsLost) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    // A FIFO without a writer blocks an ordinary open for good.
    EXPECT_EQ(store().read().state, NotesFileState::Unreadable);
    ASSERT_EQ(store().save("note"), std::nullopt);
    EXPECT_EQ(bytesOf(file()), "note");
    ASSERT_EQ(asideFiles().size(), 1);
    struct stat st {};
    // lstat inspects the entry without opening it; bytesOf would block on a FIFO that has no
    // writer.
    ASSERT_EQ(::lstat(QFile::encodeName(folder() + "/" + asideFiles().first()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(NotesFileStoreTest, ALinkedNoteIsWrittenThroughKeepingItsTargetAndMode) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString target = dir_.path() + "/dotfiles/notes.txt";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    writeBytes(target, "old");
    // The group read bit is the telling part: a note that is a plain file loses it on save, but a
    // link's target keeps the mode it had.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    // The relative target is resolved from the folder holding the link, not from the working
    // directory.
    ASSERT_TRUE(QFile::link("../dotfiles/notes.txt", file()));

    EXPECT_EQ(store().load(), "old");
    ASSERT_EQ(store().save("new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(bytesOf(target), "new");
    // Qt also reports the rights of the current user as ReadUser and WriteUser. They are masked
    // out because mode does not contain them.
    EXPECT_EQ(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);

    // An empty note empties the file the link names; the link stays.
    ASSERT_EQ(store().remove(), std::nullopt);
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(bytesOf(target), "");
    EXPECT_EQ(entries(), QStringList{"notes.txt"});
}

}  // namespace
}  // namespace tolva
