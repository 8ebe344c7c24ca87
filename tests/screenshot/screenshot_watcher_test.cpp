/*
 * Runs the screenshot watcher against real files in a temporary folder, with file events, time and
 * background work under the test's control. An event starts a debounce, then a scan in the
 * background, then a wait, after which the newest unseen screenshot appears on the card. Each
 * stage moves on only when the test advances the scheduler or delivers the queued answers, so a
 * test can stop between two stages and change something. The tests also cover start and stop,
 * folders that appear later, files that cannot be shown and the program's own saves.
 */
#include <gtest/gtest.h>

#include <deque>

#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "core/app_settings.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_scheduler.h"
#include "screenshot/background_work.h"
#include "screenshot/directory_events.h"
#include "screenshot/screenshot_file_reader.h"
#include "screenshot/screenshot_thumbnail_controller.h"
#include "screenshot/screenshot_thumbnail_view.h"
#include "screenshot/screenshot_watcher.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

// Stands in for the system's folder notifications. Every watch() call is recorded and stop() does
// not erase the record, so the length of the list tells how often the watcher began watching.
class FakeDirectoryEvents final : public IDirectoryEvents {
public:
    bool watch(const QStringList& folders) override {
        watched.push_back(folders);
        active = true;
        return true;
    }
    bool watchForChanges(const QStringList& paths) override {
        changePaths = paths;
        return false;
    }
    void stop() override {
        active = false;
        changePaths.clear();
    }
    void fire(const QStringList& names) {
        if (active && onBatch) onBatch(names);
    }
    // Depends on the change paths and not on the active flag, so a test can deliver a change even
    // after stop() by filling the paths in again.
    void change() {
        if (!changePaths.isEmpty() && onChange) onChange();
    }
    std::vector<QStringList> watched;
    QStringList changePaths;
    bool active = false;
};

// Work runs at once; its answer waits until the test delivers it, the way
// the event loop would deliver it later.
class QueuedBackgroundWork final : public IBackgroundWork {
public:
    void run(std::function<Continuation()> work) override { answers.push_back(work()); }
    void deliverAll() {
        while (!answers.empty()) {
            // The answer is taken off the queue before it runs because it may call run() and
            // append another. The loop then delivers that one as well.
            Continuation next = std::move(answers.front());
            answers.pop_front();
            if (next) next();
        }
    }
    std::deque<Continuation> answers;
};

class ScreenshotWatcherTest : public ::testing::Test {
protected:
    // The files get real modification times, so the fake wall clock has to start at the real time
    // for their ages to make sense.
    ScreenshotWatcherTest() { scheduler.setWallStart(QDateTime::currentDateTime()); }

    static QByteArray pngBytes() {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // The image format is picked from the name's suffix.
    QString writePng(const QString& name, QSize size = QSize(64, 40)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    }

    // A batch of file events, then time enough for the debounce and the wait.
    void settle(const QStringList& names) {
        // An answer can set a new timer and a timer can queue new work, so answers are delivered
        // after each of the two advances.
        events.fire(names);
        scheduler.advance(ScreenshotWatcher::kDebounceSeconds);
        background.deliverAll();
        scheduler.advance(ScreenshotWatcher::kShowDelaySeconds);
        background.deliverAll();
    }

    // Reads the path from the card's drag data, which the caller owns and must delete. The result
    // is empty when no card is shown.
    QString shownPath() const {
        auto* panel = thumbnail.panel();
        if (!panel) return {};
        std::unique_ptr<QMimeData> data(panel->dragData());
        return data->urls().value(0).toLocalFile();
    }

    void setEnabled(bool on) {
        AppSettings s = settings.settings();
        s.screenshots.persistentThumbnailsEnabled = on;
        settings.setSettings(s);
    }

    QTemporaryDir dir;
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    // No clipboard is passed in, since no test with this fixture copies from the card.
    ScreenshotThumbnailController thumbnail{scheduler, hud, nullptr};
    FakeDirectoryEvents events;
    QueuedBackgroundWork background;
    bool systemThumbnail = false;
    std::vector<QString> edited;
    // What the locator finds: the test folder, until a test says otherwise.
    ScreenshotFolderLocator::Result located() const {
        // The override replaces only the places to watch. The second list, the paths awaited for
        // changes, stays the same.
        if (placesOverride) return {*placesOverride, {dir.path() + QStringLiteral("/later")}};
        return {{ScreenshotPlace{dir.path(), {}}}, {dir.path() + QStringLiteral("/later")}};
    }
    std::optional<std::vector<ScreenshotPlace>> placesOverride;
    // Declared last so that it is destroyed first, while the objects and members it refers to
    // still exist.
    ScreenshotWatcher watcher{{settings, scheduler, hud, thumbnail, events, background,
                               [this] { return located(); }, [] { return nullptr; },
                               [this] { return systemThumbnail; }}};
};

TEST_F(ScreenshotWatcherTest, StartsOnlyWhenSwitchedOnAndRestartsCleanly) {
    setEnabled(false);
    watcher.start();
    EXPECT_FALSE(watcher.isWatching());
    setEnabled(true);
    watcher.start();
    watcher.start();
    EXPECT_TRUE(watcher.isWatching());
    // The second start() is not ignored: it sets up the watch again, which makes two calls.
    EXPECT_EQ(events.watched.size(), 2u);
    EXPECT_TRUE(events.active);
    watcher.stop();
    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_FALSE(events.active);
}

TEST_F(ScreenshotWatcherTest, ABurstShowsTheNewestAndAnOlderOneWaitsForTheNextScan) {
    watcher.start();
    const QString first = writePng(QStringLiteral("Screenshot 1.png"));
    events.fire({QStringLiteral("Screenshot 1.png")});
    // Whatever this step sets off, its answers stay queued until settle() delivers them, and by
    // then the second file exists.
    scheduler.advance(0.3);
    const QString second = writePng(QStringLiteral("Screenshot 2.png"));
    settle({QStringLiteral("Screenshot 2.png")});
    EXPECT_EQ(shownPath(), second);

    // Any later passing event: the older one, still unseen, comes next and
    // replaces the card at once.
    writePng(QStringLiteral("holiday.png"));
    // The file is no screenshot by name, but its image suffix is enough to start a scan. The scan
    // looks at the folder and not at the names in the event, which is how the first screenshot is
    // found.
    settle({QStringLiteral("holiday.png")});
    EXPECT_EQ(shownPath(), first);

    // Nothing new: the card stays.
    settle({QStringLiteral("notes.png")});
    EXPECT_EQ(shownPath(), first);
    // Events of non-image files do not scan.
    writePng(QStringLiteral("Screenshot 3.png"));
    // A new screenshot is in the folder, so the unchanged card shows that the .txt event started
    // no scan.
    settle({QStringLiteral("Screenshot 3.txt")});
    EXPECT_EQ(shownPath(), first);
}

TEST_F(ScreenshotWatcherTest, OnlyFilesFromShortlyBeforeTheStartOnAreShown) {
    writePng(QStringLiteral("Screenshot old.png"));
    // Started ten seconds after the file was written: too old.
    scheduler.setWallStart(QDateTime::currentDateTime().addSecs(10));
    watcher.start();
    settle({QStringLiteral("Screenshot old.png")});
    EXPECT_EQ(thumbnail.panel(), nullptr);

    // Started one second after the file was written: still eligible.
    scheduler.setWallStart(QDateTime::currentDateTime().addMSecs(1000 - qint64(scheduler.now() * 1000)));
    // The time set above leaves out the seconds the fake clock has already run. With 0.4 s elapsed
    // the offset is 600 ms, and together they put this start one second after the present.
    // Starting again also takes a new cut-off, so the file refused before is now accepted.
    watcher.start();
    settle({QStringLiteral("Screenshot old.png")});
    EXPECT_NE(thumbnail.panel(), nullptr);
}

TEST_F(ScreenshotWatcherTest, HostileFilesNeverBlockOrShowAndABrokenImageIsPassedOverQuietly) {
    watcher.start();
    // A FIFO, a file larger than the cap (sparse), a link loop and a link to
    // a folder, all named like screenshots.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Screenshot fifo.png"))).constData(), 0600),
        0);
    {
        QFile huge(dir.filePath(QStringLiteral("Screenshot huge.png")));
        huge.open(QIODevice::WriteOnly);
        huge.write(pngBytes().left(64));
        // One byte over the cap is enough to be refused, and resizing does not write the data out.
        huge.resize(ScreenshotFileReader::kMaximumFileBytes + 1);
    }
    QFile::link(dir.filePath(QStringLiteral("Screenshot loop2.png")),
                dir.filePath(QStringLiteral("Screenshot loop1.png")));
    QFile::link(dir.filePath(QStringLiteral("Screenshot loop1.png")),
                dir.filePath(QStringLiteral("Screenshot loop2.png")));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("Screenshot dir.png")));
    // Two names are enough, because the scan meets all the odd files in the folder.
    settle({QStringLiteral("Screenshot fifo.png"), QStringLiteral("Screenshot loop1.png")});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    EXPECT_FALSE(hud.isOnScreen());
    QFile::remove(dir.filePath(QStringLiteral("Screenshot huge.png")));

    // A truncated PNG (a tool still writing, a broken file) is no sign of
    // refused access: nothing shows and nothing is said.
    write(QStringLiteral("Screenshot broken.png"), pngBytes().left(40));
    settle({QStringLiteral("Screenshot broken.png")});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    EXPECT_FALSE(hud.isOnScreen());

    // A good one afterwards still shows.
    const QString good = writePng(QStringLiteral("Screenshot good.png"));
    settle({QStringLiteral("Screenshot good.png")});
    EXPECT_EQ(shownPath(), good);
}

TEST_F(ScreenshotWatcherTest, SwitchingOffDuringTheWaitShowsNothingAndLateAnswersAreDropped) {
    watcher.start();
    writePng(QStringLiteral("Screenshot 1.png"));
    events.fire({QStringLiteral("Screenshot 1.png")});
    scheduler.advance(ScreenshotWatcher::kDebounceSeconds);
    // Delivers the scan's answer, so that the setting is switched off while the wait for the card
    // is running.
    background.deliverAll();
    setEnabled(false);
    scheduler.advance(ScreenshotWatcher::kShowDelaySeconds);
    background.deliverAll();
    EXPECT_EQ(thumbnail.panel(), nullptr);

    // A scan answered after stop() changes nothing.
    setEnabled(true);
    watcher.start();
    writePng(QStringLiteral("Screenshot 2.png"));
    events.fire({QStringLiteral("Screenshot 2.png")});
    scheduler.advance(ScreenshotWatcher::kDebounceSeconds);
    // The scan has already run and its answer is queued. Delivering it after stop() must neither
    // show a card nor start a wait that would.
    watcher.stop();
    background.deliverAll();
    scheduler.advance(1);
    background.deliverAll();
    EXPECT_EQ(thumbnail.panel(), nullptr);
}

TEST_F(ScreenshotWatcherTest, OnlyPngFilesHandTheirOwnBytesOn) {
    watcher.start();
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(dir.filePath(QStringLiteral("Screenshot a.jpg")), "JPEG");
    settle({QStringLiteral("Screenshot a.jpg")});
    ASSERT_NE(thumbnail.panel(), nullptr);
    std::unique_ptr<QMimeData> jpeg(thumbnail.panel()->dragData());
    // The JPEG's bytes must not be offered as PNG, but the decoded picture is still there for the
    // drop target.
    EXPECT_FALSE(jpeg->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(jpeg->hasImage());

    const QString upper = writePng(QStringLiteral("Screenshot b.PNG"));
    settle({QStringLiteral("Screenshot b.PNG")});
    std::unique_ptr<QMimeData> png(thumbnail.panel()->dragData());
    QFile file(upper);
    file.open(QIODevice::ReadOnly);
    // Equal bytes mean the file's content was passed on as it is and not encoded again. The
    // upper-case suffix counts as PNG too.
    EXPECT_EQ(png->data(QStringLiteral("image/png")), file.readAll());
    EXPECT_EQ(png->urls().value(0).toLocalFile(), upper);
}

TEST_F(ScreenshotWatcherTest, TheWaitFollowsTheSystemThumbnailAndAFutureDateIsClamped) {
    const QDateTime now = scheduler.wallNow();
    // Without the system thumbnail the delay is 0.25 s. With it, the file's age is taken off 5.1
    // s: 5.1 − 0.6 = 4.5. At an age of 5 s only 0.1 would remain, so the lower limit of 0.25
    // applies. A date in the future counts as age 0 and gives the full 5.1, not an hour more.
    EXPECT_DOUBLE_EQ(watcher.showDelay(now.addMSecs(-600)), 0.25);
    systemThumbnail = true;
    EXPECT_NEAR(watcher.showDelay(now.addMSecs(-600)), 4.5, 1e-9);
    EXPECT_DOUBLE_EQ(watcher.showDelay(now.addSecs(-5)), 0.25);
    EXPECT_DOUBLE_EQ(watcher.showDelay(now.addSecs(3600)), 5.1);
}

TEST_F(ScreenshotWatcherTest, AClickOnTheCardOpensTheEditorAndRemovesTheCard) {
    watcher.onEdit = [this](const QString& path) { edited.push_back(path); };
    watcher.start();
    const QString shot = writePng(QStringLiteral("Screenshot 1.png"));
    settle({QStringLiteral("Screenshot 1.png")});
    ASSERT_NE(thumbnail.panel(), nullptr);
    auto* card = thumbnail.panel();
    // Near the lower left, away from the close box in the top right corner.
    const QPointF at(20, card->height() - 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, card->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(card, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, card->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(card, &release);
    EXPECT_EQ(edited, std::vector<QString>{shot});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    // Switched off: a card on screen goes at once.
    writePng(QStringLiteral("Screenshot 2.png"));
    settle({QStringLiteral("Screenshot 2.png")});
    ASSERT_NE(thumbnail.panel(), nullptr);
    watcher.stop();
    // Completes the dismissal that stop() began, without advancing the scheduler.
    watcher.finishThumbnailDismiss();
    EXPECT_EQ(thumbnail.panel(), nullptr);
}

TEST_F(ScreenshotWatcherTest, AFolderThatAppearsLaterIsWatchedAndItsFirstScreenshotShown) {
    watcher.start();
    EXPECT_EQ(events.changePaths, QStringList{dir.path() + QStringLiteral("/later")});

    // A change that moves nothing keeps the watch as it is.
    events.change();
    scheduler.advance(ScreenshotWatcher::kRelocateSeconds);
    background.deliverAll();
    // The locator gave the same places as before, so watch() was not called a second time.
    EXPECT_EQ(events.watched.size(), 1u);

    // The desktop's tool makes its folder with its first screenshot.
    const QString later = dir.path() + QStringLiteral("/later");
    ASSERT_TRUE(QDir().mkpath(later));
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    const QString first = later + QStringLiteral("/Screenshot first.png");
    ASSERT_TRUE(image.save(first));
    // Set only once the folder and its first file exist, so the file is already there when the
    // watch begins and causes no event of its own.
    placesOverride = std::vector<ScreenshotPlace>{{later, {}}};
    events.change();
    scheduler.advance(ScreenshotWatcher::kRelocateSeconds);
    background.deliverAll();
    ASSERT_EQ(events.watched.size(), 2u);
    EXPECT_EQ(events.watched.back(), QStringList{later});
    EXPECT_EQ(watcher.folder(), later);
    // No file event comes for it: the switch scans by itself.
    scheduler.advance(ScreenshotWatcher::kDebounceSeconds);
    background.deliverAll();
    scheduler.advance(ScreenshotWatcher::kShowDelaySeconds);
    background.deliverAll();
    EXPECT_EQ(shownPath(), first);

    // Once stopped, a change is not acted on.
    watcher.stop();
    // stop() emptied the paths, and without them the fake would deliver nothing. Filling them in
    // by hand makes sure it is the watcher that ignores the change.
    events.changePaths = {later};
    events.change();
    scheduler.advance(1);
    background.deliverAll();
    EXPECT_EQ(events.watched.size(), 2u);
}

TEST_F(ScreenshotWatcherTest, FilesTheProgramSavesItselfRaiseNoCard) {
    watcher.start();
    const QString shot = writePng(QStringLiteral("Screenshot 1.png"));
    settle({QStringLiteral("Screenshot 1.png")});
    ASSERT_EQ(shownPath(), shot);
    // Removes the card, so that a null panel in the checks below means no new card was raised.
    thumbnail.finishDismiss();

    // Saved over by the editor (a new file renamed into place: a new date),
    // the event arriving while the save still runs and again after it.
    watcher.beginOwnSave(shot);
    QFile::remove(shot);
    writePng(QStringLiteral("Screenshot 1.png"), QSize(70, 40));
    settle({QStringLiteral("Screenshot 1.png")});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    watcher.endOwnSave(shot);
    // The rewritten file has a new date and would look like a new screenshot. Ending the save must
    // therefore leave this version marked as known.
    settle({QStringLiteral("Screenshot 1.png")});
    EXPECT_EQ(thumbnail.panel(), nullptr);

    // A copy saved beside it, named through a different spelling of the
    // folder, is ours too.
    const QString copy = dir.filePath(QStringLiteral("Screenshot 1 copy.png"));
    // The extra "/./" names the same file, so the watcher has to match the file and not the text
    // of the path.
    const QString spelled = dir.path() + QStringLiteral("/./Screenshot 1 copy.png");
    watcher.beginOwnSave(spelled);
    writePng(QStringLiteral("Screenshot 1 copy.png"));
    watcher.endOwnSave(spelled);
    settle({QStringLiteral("Screenshot 1 copy.png")});
    EXPECT_EQ(thumbnail.panel(), nullptr);

    // The next real screenshot still floats.
    const QString next = writePng(QStringLiteral("Screenshot 2.png"));
    settle({QStringLiteral("Screenshot 2.png")});
    // Only the saved files are passed over; the watcher is not silenced for others in the same
    // folder.
    EXPECT_EQ(shownPath(), next);
}

TEST_F(ScreenshotWatcherTest, TheCardsPictureIsDecodedAtTheCardsSize) {
    watcher.start();
    QImage big(2400, 1600, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("Screenshot big.png"));
    ASSERT_TRUE(big.save(path));
    settle({QStringLiteral("Screenshot big.png")});
    ASSERT_NE(thumbnail.panel(), nullptr);
    // The card's size follows the file's own size, not the decoded one.
    EXPECT_EQ(thumbnail.panel()->image().deviceIndependentSize().toSize(),
              ScreenshotThumbnailController::thumbnailSize(QSizeF(2400, 1600)).toSize());

    // Decoding for the card never makes the file's full picture.
    QSize full;
    const QByteArray bytes = ScreenshotFileReader::readBytes(path).data;
    // Decoding reports the file's own size through the last argument while returning a picture
    // reduced five times, 480 × 320. The card needs both: the small picture to draw and the full
    // size for its proportions.
    const ScreenshotFileReader::Decoded small =
        ScreenshotFileReader::decodeToFit(bytes, ScreenshotWatcher::kThumbnailDecodeSize, &full);
    ASSERT_FALSE(small.failure);
    EXPECT_EQ(full, QSize(2400, 1600));
    EXPECT_EQ(small.image.size(), QSize(480, 320));
}

}  // namespace
}  // namespace tolva
