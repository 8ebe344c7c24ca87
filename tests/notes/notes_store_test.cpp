#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "harness/small_file_system.h"
#include "notes/notes_store.h"
#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

class NotesStoreTest : public ::testing::Test {
protected:
    QString file() const { return dir_.path() + "/com.brellin.tarnwick/notes.txt"; }
    NotesFileStore fileStore() const { return NotesFileStore(QUrl::fromLocalFile(file())); }
    std::unique_ptr<NotesStore> makeStore() { return std::make_unique<NotesStore>(fileStore(), scheduler_); }
    QByteArray fileBytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList asideFiles() const {
        return QDir(QFileInfo(file()).absolutePath()).entryList({"notes.txt.unreadable-*"}, QDir::Files);
    }

    QTemporaryDir dir_;
    FakeScheduler scheduler_;
};

TEST_F(NotesStoreTest, EditsAreWrittenOnceAfterTheLastEditSettles) {
    auto store = makeStore();
    EXPECT_EQ(store->text(), QString());
    store->update("H");
    scheduler_.advance(0.2);
    store->update("Hi");
    scheduler_.advance(0.3);
    EXPECT_EQ(fileBytes(), "<missing>") << "the second edit restarted the wait";
    scheduler_.advance(0.05);
    EXPECT_EQ(fileBytes(), "Hi");
    EXPECT_FALSE(store->hasPendingSave());

    // Whitespace only is a note like any other.
    store->update(" \n\t");
    scheduler_.advance(NotesStore::kSaveDelay);
    EXPECT_EQ(fileBytes(), " \n\t");

    // An empty note is no file, never an empty file.
    store->update("");
    scheduler_.advance(NotesStore::kSaveDelay);
    EXPECT_EQ(fileBytes(), "<missing>");
    EXPECT_EQ(makeStore()->text(), QString());
}

// Typing steadily (a key every 0.1 s, never 0.35 s apart) is written at
// least every two seconds from the first key not yet written, and once more
// 0.35 s after the last: a crash meanwhile loses at most the last two
// seconds.
TEST_F(NotesStoreTest, SteadyTypingIsWrittenWithinTheLongestWait) {
    auto store = makeStore();
    QString typed;
    QList<double> writes;  // when the file changed, in seconds from the first key
    QByteArray before = fileBytes();
    for (int key = 0; key < 55; ++key) {
        typed += QLatin1Char('a' + key % 26);
        store->update(typed);
        scheduler_.advance(0.1);
        const QByteArray now = fileBytes();
        if (now == before) continue;
        writes.append((key + 1) * 0.1);
        EXPECT_TRUE(typed.toUtf8().startsWith(now)) << "a whole earlier text";
        EXPECT_GE(now.size(), typed.size() - 21) << "at most two seconds of keys missing";
        before = now;
    }
    ASSERT_GE(writes.size(), 2) << "written while the typing goes on";
    EXPECT_NEAR(writes[0], NotesStore::kLongestSaveWait, 0.11);
    for (qsizetype i = 1; i < writes.size(); ++i)
        EXPECT_NEAR(writes[i] - writes[i - 1], NotesStore::kLongestSaveWait, 0.11);

    // After the last key: 0.35 s, as ever.
    scheduler_.advance(NotesStore::kSaveDelay - 0.1 - 0.01);
    EXPECT_NE(fileBytes(), typed.toUtf8());
    scheduler_.advance(0.02);
    EXPECT_EQ(fileBytes(), typed.toUtf8());
    EXPECT_FALSE(store->hasPendingSave());

    // A pause, then a single key: 0.35 s again, not what is left of two seconds.
    scheduler_.advance(5);
    store->update(typed + "!");
    scheduler_.advance(NotesStore::kSaveDelay - 0.01);
    EXPECT_EQ(fileBytes(), typed.toUtf8());
    scheduler_.advance(0.02);
    EXPECT_EQ(fileBytes(), (typed + "!").toUtf8());
}

TEST_F(NotesStoreTest, TypingAndDeletingFromNothingLeavesNoFile) {
    auto store = makeStore();
    store->update("x");
    store->update("");
    scheduler_.advance(1);
    EXPECT_EQ(fileBytes(), "<missing>");
}

TEST_F(NotesStoreTest, TheSameTextChangesNothingAndKeepsAPendingSave) {
    writeFile("caf\xc3\xa9");  // é as one code point
    auto store = makeStore();
    store->update(QString::fromUtf8("cafe\xcc\x81"));  // e + combining acute: the same text
    EXPECT_FALSE(store->hasPendingSave());
    store->update("cafe!");
    scheduler_.advance(0.3);
    store->update("cafe!");
    EXPECT_TRUE(store->hasPendingSave());
    scheduler_.advance(0.05);
    EXPECT_EQ(fileBytes(), "cafe!");
}

TEST_F(NotesStoreTest, FlushWritesNowWithOrWithoutAPendingSave) {
    auto store = makeStore();
    store->update("draft");
    store->flush();
    EXPECT_EQ(fileBytes(), "draft");
    EXPECT_FALSE(store->hasPendingSave());
    QFile::remove(file());
    store->flush();
    EXPECT_EQ(fileBytes(), "draft") << "a flush writes even when nothing was pending";
}

TEST_F(NotesStoreTest, ClearRemovesTheFileAndAnEarlierSaveNeverWritesAfterwards) {
    writeFile("old");
    auto store = makeStore();
    int changes = 0;
    QString told = "unset";
    store->onChange = [&](const QString& text) {
        ++changes;
        told = text;
    };
    store->update("newer");
    store->clear();
    EXPECT_EQ(fileBytes(), "<missing>");
    scheduler_.advance(1);
    EXPECT_EQ(fileBytes(), "<missing>");
    EXPECT_EQ(store->text(), QString());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(told, QString());
    store->update("again");
    store->flush();
    EXPECT_EQ(changes, 1) << "only clear() reports through onChange";
}

TEST_F(NotesStoreTest, AStoreReleasedWithAPendingSaveWritesNothing) {
    {
        auto store = makeStore();
        store->update("gone");
    }
    scheduler_.advance(1);
    EXPECT_EQ(fileBytes(), "<missing>");
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

TEST_F(NotesStoreTest, AnUnreadableFileStaysUntouchedUntilTheUserChangesTheNote) {
    const QByteArray latin1("caf\xe9 notes");
    writeFile(latin1);
    auto store = makeStore();
    EXPECT_EQ(store->text(), QString());
    store->flush();  // quitting without typing
    EXPECT_EQ(fileBytes(), latin1);
    EXPECT_TRUE(asideFiles().isEmpty());

    store->update("typed");
    store->flush();
    EXPECT_EQ(fileBytes(), "typed");
    ASSERT_EQ(asideFiles().size(), 1);
    QFile aside(QFileInfo(file()).absolutePath() + "/" + asideFiles().first());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), latin1) << "the unreadable bytes are kept";
}

// Nothing is read at start: the note is read when it is first needed, and
// a quit before that leaves the file as it is.
TEST_F(NotesStoreTest, TheFileIsReadWhenTheNoteIsFirstNeeded) {
    auto store = makeStore();
    writeFile("written after the start");
    store->flush();  // quitting without ever opening the notepad
    EXPECT_EQ(fileBytes(), "written after the start");
    EXPECT_EQ(store->text(), "written after the start");
    EXPECT_EQ(store->found().state, NotesFileState::Readable);
}

// An edit only marks the note changed: the editor's text is read once, for
// the save, however many keystrokes came before it; and once more when the
// editor goes, so its last edits outlive it.
TEST_F(NotesStoreTest, AnEditTakesTheEditorsTextOnlyWhenItIsNeeded) {
    auto store = makeStore();
    ASSERT_EQ(store->text(), QString());
    int reads = 0;
    int told = 0;
    QString editor;
    QObject::connect(store.get(), &NotesStore::textChanged, [&] { ++told; });
    const auto fromEditor = [&]() -> std::optional<QString> {
        ++reads;
        return editor;
    };
    for (const char* typed : {"a", "ab", "abc"}) {
        editor = typed;
        store->edited(fromEditor);
    }
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(told, 3);
    scheduler_.advance(NotesStore::kSaveDelay);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(fileBytes(), "abc");

    editor = "abcd";
    store->edited(fromEditor);
    store->takeEdits();  // the editor goes
    store->edited([] { return std::optional<QString>(); });
    store->flush();
    EXPECT_EQ(fileBytes(), "abcd");
    EXPECT_EQ(store->text(), "abcd");
}

// A note file over the limit is not read, is left as it is while the user
// does not type, and is kept whole beside the new note when they do.
TEST_F(NotesStoreTest, ANoteTooLargeToReadIsKeptWhole) {
    writeFile("");
    {
        QFile f(file());
        ASSERT_TRUE(f.resize(NotesFileStore::kMaximumBytes + 1));
    }
    auto store = makeStore();
    EXPECT_EQ(store->text(), QString());
    EXPECT_TRUE(store->found().tooLarge);
    EXPECT_EQ(store->found().bytes, NotesFileStore::kMaximumBytes + 1);
    store->flush();
    EXPECT_EQ(QFileInfo(file()).size(), NotesFileStore::kMaximumBytes + 1);
    EXPECT_TRUE(asideFiles().isEmpty());

    store->update("typed");
    store->flush();
    EXPECT_EQ(fileBytes(), "typed");
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(file()).absolutePath() + "/" + asideFiles().first()).size(),
              NotesFileStore::kMaximumBytes + 1);
}

TEST_F(NotesStoreTest, AFailedWriteIsToldOnceAndTheTextStays) {
    // A plain file where the folder should be: nothing can be written.
    QFile blocker(dir_.path() + "/com.brellin.tarnwick");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = makeStore();
    QStringList failures;
    store->onWriteFailed = [&](const QString& reason) { failures << reason; };
    store->update("keep me");
    scheduler_.advance(1);
    store->update("keep me too");
    scheduler_.advance(1);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures.value(0).isEmpty());
    EXPECT_EQ(store->text(), "keep me too");

    QFile::remove(blocker.fileName());
    store->flush();
    EXPECT_EQ(fileBytes(), "keep me too");
    QFile::remove(file());
    QDir().rmdir(dir_.path() + "/com.brellin.tarnwick");
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    store->update("third");
    store->flush();
    EXPECT_EQ(failures.size(), 2) << "a new run of failures is told again";
}

TEST_F(NotesStoreTest, AFullDiskKeepsTheOldNoteIsToldOnceAndTheNoteIsWrittenWhenThereIsRoom) {
    test::SmallFileSystem disk;
    if (!disk.isAvailable())
        GTEST_SKIP() << "no small file system to fill: " << disk.unavailableReason().toStdString();
    const QString path = disk.root() + "/data/notes.txt";
    NotesStore store(NotesFileStore(QUrl::fromLocalFile(path)), scheduler_);
    QStringList failures;
    store.onWriteFailed = [&](const QString& reason) { failures << reason; };
    store.update("first line");
    store.flush();
    const auto bytesAt = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    ASSERT_EQ(bytesAt(path), "first line");

    ASSERT_TRUE(disk.fill());
    store.update("first line\nsecond line " + QString(20000, 'x'));
    scheduler_.advance(NotesStore::kSaveDelay);
    EXPECT_EQ(bytesAt(path), "first line") << "the old note stays whole";
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(store.isWriteFailing());
    store.update("first line\nthird");
    scheduler_.advance(NotesStore::kSaveDelay + 2 * NotesStore::kRetryDelay);
    EXPECT_EQ(failures.size(), 1) << "told once for the run of failures";
    EXPECT_EQ(bytesAt(path), "first line");

    disk.release();
    scheduler_.advance(NotesStore::kRetryDelay);
    EXPECT_EQ(bytesAt(path), "first line\nthird") << "written again without another edit";
    EXPECT_FALSE(store.isWriteFailing());

    ASSERT_TRUE(disk.fill());
    store.update("fourth " + QString(20000, 'y'));
    scheduler_.advance(NotesStore::kSaveDelay);
    EXPECT_EQ(failures.size(), 2) << "a later failure is told again";
}

}  // namespace
}  // namespace tolva
