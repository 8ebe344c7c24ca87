/*
 * Checks how a drawing is kept on disk and how it is turned into a screenshot. The store tests
 * work on a path in a temporary folder with a fake scheduler, so the delay before a save and the
 * retries after a failure pass through advance() without real waiting; flush() saves at once. What
 * was written is judged by the file itself or by a second store opened on the same path. The
 * exporter tests need no store: they compose plain coloured displays with one stroke, and claim
 * file names in a folder of their own.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/fake/fake_scheduler.h"
#include "screendraw/screen_drawing_exporter.h"
#include "screendraw/screen_drawing_store.h"

namespace tolva {
namespace {

// Makes a short vertical line at x, from 0.5 to 0.6. Passing another x gives a different drawing,
// which lets the burst test tell the last update from the earlier ones.
AnnotationDocument oneStroke(double x = 0.5) {
    AnnotationDocument d;
    d.addStroke(AnnotationStroke{
        QUuid::createUuid(), {{x, 0.5}, {x, 0.6}}, AnnotationColor::Blue, 0.01, AnnotationStrokeKind::line});
    return d;
}

// Returns void because ASSERT_TRUE needs that. A failed open ends only this helper, not the test
// that called it. The bytes are on disk once it returns, since the file closes as `f` goes out of
// scope.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ScreenDrawingStoreTest : public testing::Test {
protected:
    // Has to be declared before `path`, whose initializer uses it; members are built in the order
    // of their declaration.
    QTemporaryDir dir;
    // The subfolder does not exist at first, so the tests can see when the store creates it and
    // when it leaves the disk alone.
    QString path = dir.filePath(QStringLiteral("com.brellin.tarnwick/screen-drawing.json"));
    FakeScheduler scheduler;
};

TEST_F(ScreenDrawingStoreTest, ABurstOfChangesIsOneWriteAfterTheLast) {
    ScreenDrawingStore store(path, scheduler);
    EXPECT_TRUE(store.document().isEmpty());
    // Each update restarts the wait. Ten updates with 0.2 between them take 2.0 in all, and a wait
    // counted from the first would have ended long before the loop does.
    for (int i = 0; i < 10; ++i) {
        store.update(oneStroke(0.1 * i));
        scheduler.advance(0.2);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // Together with the 0.2 that passed after the last update this makes 0.36, just enough for the
    // write; a wait of 0.35 is enough in the next test.
    scheduler.advance(0.16);
    ASSERT_TRUE(QFileInfo::exists(path));  // the folder was created too
    // Keeps only the read and write bits of the group and of others; 0 means that none of them is
    // set.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther),
              0)
        << "what the user drew is theirs alone";
    // A new store loads the file when it is built, so equal documents mean that the last of the
    // ten drawings was saved and can be read again.
    ScreenDrawingStore reloaded(path, scheduler);
    EXPECT_EQ(reloaded.document(), store.document());
}

TEST_F(ScreenDrawingStoreTest, AnEmptyDrawingRemovesTheFileAndCreatesNothing) {
    ScreenDrawingStore store(path, scheduler);
    // flush() tests true when saving failed, as the blocked folder below shows. False here means
    // that there was no error, not that something was written.
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    store.update(oneStroke());
    store.flush();
    ASSERT_TRUE(QFileInfo::exists(path));
    // Clearing the drawing goes through the same delay as any other change: the file stays until
    // the pending save runs and removes it.
    store.update({});
    EXPECT_TRUE(store.isSavePending());
    scheduler.advance(0.35);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ScreenDrawingStoreTest, AnUnreadableFileIsKeptAndMovedAsideBeforeTheFirstWrite) {
    writeBytes(path, "{not json");
    ScreenDrawingStore store(path, scheduler);
    EXPECT_TRUE(store.document().isEmpty());
    EXPECT_TRUE(store.hasUnreadableFile());
    store.flush();  // nothing to write: the file stays where it is
    EXPECT_TRUE(QFileInfo::exists(path));

    store.update(oneStroke());
    // This save first renames the broken file and then writes the new one, so both exist
    // afterwards: the old bytes under the longer name and the drawing under the usual one.
    ASSERT_FALSE(store.flush());
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("screen-drawing.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{not json"));
    EXPECT_EQ(ScreenDrawingStore(path, scheduler).document(), store.document());
}

TEST_F(ScreenDrawingStoreTest, AFailedSaveSaysSoAndKeepsTheDrawing) {
    // A file where the folder should be.
    writeBytes(dir.filePath(QStringLiteral("blocked")), "x");
    // "blocked" is a regular file, so no folder of that name can be created and each save fails at
    // that step, before the drawing's own file is touched.
    ScreenDrawingStore store(dir.filePath(QStringLiteral("blocked/screen-drawing.json")), scheduler);
    int failures = 0;
    store.onSaveFailed = [&](const ScreenDrawingSaveError& e) {
        ++failures;
        EXPECT_EQ(e.kind, ScreenDrawingSaveError::Kind::folder);
    };
    store.update(oneStroke());
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(store.document().isEmpty());

    // Retried until it works, told once for the whole run of failures.
    scheduler.advance(3 * ScreenDrawingStore::kRetryDelay);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(store.isSaveFailing());
    // Clears the obstacle without calling the store. The next retry, one kRetryDelay later, saves
    // the drawing without a new update() or flush().
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("blocked"))));
    scheduler.advance(ScreenDrawingStore::kRetryDelay);
    EXPECT_FALSE(store.isSaveFailing());
    EXPECT_EQ(ScreenDrawingStore(dir.filePath(QStringLiteral("blocked/screen-drawing.json")), scheduler).document(),
              store.document());

    // A new run of failures is told again.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("blocked"))).removeRecursively());
    writeBytes(dir.filePath(QStringLiteral("blocked")), "x");
    // No time passes between these updates and flush(), so flush() makes the first attempt since
    // the folder was blocked again. The save that worked in between ended the first run of
    // failures, hence the second report.
    store.update(AnnotationDocument());
    store.update(oneStroke());
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(failures, 2);
}

// --- Screenshot -------------------------------------------------------------

DisplaySnapshot solid(std::uint32_t id, Rect frame, double scale, QColor color) {
    // Frames are in points and pictures in pixels: at scale 2 a frame of 100 × 100 would need a
    // picture of 200 × 200.
    QImage image(int(frame.width() * scale), int(frame.height() * scale), QImage::Format_RGB32);
    image.fill(color);
    return DisplaySnapshot{DisplayGeometry{id, frame, frame, scale}, image};
}

TEST(ScreenDrawingExporterTest, ComposesDisplaysWhereTheySitWithInkOver) {
    // Left 100 × 100 at scale 1, right 50 × 60 at scale 1, bottoms aligned.
    const DisplaySnapshot left = solid(1, Rect(0, 0, 100, 100), 1, Qt::green);
    // Both frames start at y 0 and share their bottom edge, so y grows upwards in frames but
    // downwards in the picture. Doubled, blue covers x 200 to 300 and y 80 to 200 of the result,
    // which leaves (250, 20) above it uncovered.
    const DisplaySnapshot right = solid(2, Rect(100, 0, 50, 60), 1, Qt::blue);
    AnnotationDocument ink;
    // Stroke points are fractions of the whole composed area. From (0, 0.5) to (1, 0.5) the line
    // crosses both displays at pixel row 100 of 200.
    ink.addStroke(AnnotationStroke{QUuid::createUuid(),
                                   {{0.0, 0.5}, {1.0, 0.5}},
                                   AnnotationColor::Red,
                                   0.04,
                                   AnnotationStrokeKind::line});
    const auto composed = ScreenDrawingExporter::image({left, right}, ink);
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->image.size(), QSize(300, 200));  // at least twice the points
    EXPECT_EQ(composed->pointSize, QSizeF(150, 100));
    EXPECT_EQ(composed->image.pixelColor(20, 20), QColor(Qt::green));
    EXPECT_EQ(composed->image.pixelColor(250, 190), QColor(Qt::blue));
    EXPECT_EQ(composed->image.pixelColor(250, 20), QColor(Qt::black));  // nothing covers it
    // The line is drawn over the green display here, so a low green value shows that the ink lies
    // on top. Limits are used instead of an exact colour so that the shade of red may vary a
    // little.
    const QColor line = composed->image.pixelColor(150, 100);
    EXPECT_GT(line.red(), 200);
    EXPECT_LT(line.green(), 90);
    EXPECT_FALSE(ScreenDrawingExporter::image({}, ink));
}

TEST(ScreenDrawingExporterTest, FileNamesTakeTheNextFreeNumber) {
    const QDateTime when(QDate(2025, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(ScreenDrawingExporter::fileName(when),
              QStringLiteral("Tarnwick Drawing 2025-03-05 at 14.07.09.png"));
    QTemporaryDir dir;
    const auto first = ScreenDrawingExporter::claimScreenshotPath(dir.path(), when);
    // Nothing is written between these calls, so the second name can differ only because claiming
    // a path already takes it.
    const auto second = ScreenDrawingExporter::claimScreenshotPath(dir.path(), when);
    const auto third = ScreenDrawingExporter::claimScreenshotPath(dir.path(), when);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("Tarnwick Drawing 2025-03-05 at 14.07.09.png"));
    EXPECT_EQ(QFileInfo(*second).fileName(), QStringLiteral("Tarnwick Drawing 2025-03-05 at 14.07.09 2.png"));
    EXPECT_EQ(QFileInfo(*third).fileName(), QStringLiteral("Tarnwick Drawing 2025-03-05 at 14.07.09 3.png"));
    // A missing folder gives no path; it is not created on the way.
    EXPECT_FALSE(ScreenDrawingExporter::claimScreenshotPath(dir.filePath(QStringLiteral("missing")), when));
}

}  // namespace
}  // namespace tolva
