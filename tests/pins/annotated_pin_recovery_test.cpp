/*
 * Saves small annotated pictures through AnnotatedPinRecovery into a temporary folder, then checks
 * the PNG files, the folder's name and the two values noted in the defaults store. The clock is
 * fixed at one moment, so the folder name is known beforehand and repeated saves collide on
 * purpose. Pictures read back from disk are compared with what AnnotationFlattener makes of the
 * same item. Failing saves must leave no files and no writes to the store, and a message handler
 * shows which failures are logged.
 */
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUuid>

#include "core/annotation_flattener.h"
#include "pins/annotated_pin_recovery.h"
#include "platform/fake/fake_defaults_store.h"

namespace tolva {
namespace {

// The messages of the "pins" category while it exists.
class PinsLog {
public:
    // A Qt message handler is a plain function without user data, so it finds this object through
    // current(). The pointer is set before the handler goes in, and the destructor undoes both in
    // reverse. Only one PinsLog may live at a time, because the destructor clears the pointer
    // instead of restoring an earlier one.
    PinsLog() {
        current() = this;
        previous_ = qInstallMessageHandler(&PinsLog::handle);
    }
    ~PinsLog() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    std::vector<QString> lines;

private:
    // Returning a reference to the static lets the same function read the pointer and assign it.
    static PinsLog*& current() {
        static PinsLog* log = nullptr;
        return log;
    }
    // Messages of other categories are dropped here and not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
        if (current() && ctx.category && QByteArray(ctx.category) == "com.brellin.tarnwick.pins")
            current()->lines.push_back(msg);
    }
    QtMessageHandler previous_ = nullptr;
};

QImage picture(QColor color) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Forty by thirty pixels shown at 20 by 15 points gives two pixels per point, which is where the
// 144 pixels per inch checked below come from.
RecoveryItem annotated(QColor color) {
    AnnotationDocument doc;
    doc.addStroke({QUuid::createUuid(),
                   {Point{0.1, 0.5}, Point{0.9, 0.5}},
                   AnnotationColor::Red,
                   6,
                   AnnotationStrokeKind::line});
    return {picture(color), doc, Size{20, 15}};
}

// Month, day, hour, minute and second all have one digit, so a name without zero padding would
// fail the comparison.
const QDateTime kMoment(QDate(2026, 3, 5), QTime(9, 7, 2));

class AnnotatedPinRecoveryTest : public testing::Test {
protected:
    QString datedFolder(const QString& suffix = {}) const {
        return QDir(base.path())
            .filePath(QStringLiteral("Tarnwick/Recovered Annotations/2026-03-05 at 09.07.02") + suffix);
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    QStringList filesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir base;
    FakeDefaultsStore defaults;
    // Declared last because it is built from the store and the folder path, and members are
    // initialised in the order of declaration.
    AnnotatedPinRecovery recovery{defaults, base.path(), [] { return kMoment; }};
};

TEST_F(AnnotatedPinRecoveryTest, WritesEachPinWithItsAnnotationsDrawnIn) {
    const std::vector<RecoveryItem> items = {annotated(Qt::white), annotated(Qt::blue)};
    EXPECT_EQ(recovery.save(items), 2);

    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(filesIn(datedFolder()), (QStringList{"Pin 1.png", "Pin 2.png"}));
    EXPECT_EQ(defaults.value(AnnotatedPinRecovery::kFolderKey).toString(), datedFolder());
    EXPECT_EQ(defaults.value(AnnotatedPinRecovery::kCountKey).toInt(), 2);

    for (int i = 0; i < 2; ++i) {
        QImageReader reader(QDir(datedFolder()).filePath(QStringLiteral("Pin %1.png").arg(i + 1)));
        EXPECT_EQ(reader.format(), "png");
        const QImage read = reader.read();
        const QImage expected = *AnnotationFlattener::flattenedImage(items[i].image, items[i].document);
        // Image comparison takes the pixel format into account, and a decoded PNG need not have
        // the flattener's format, so both sides are converted first.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
        // Forty pixels shown as twenty points: 144 pixels per inch.
        EXPECT_NEAR(read.dotsPerMeterX(), 144 / 0.0254, 1);
        // The mask picks out the bits that must be off, so the owner's bits do not affect the
        // result.
        EXPECT_EQ(QFile::permissions(reader.fileName()) &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                  0)
            << "the user's own notes on a pin";
    }
}

// Files are numbered by position among the pins handed over (not by their
// window titles, which count every pin ever opened), and nothing else is left
// behind.
TEST_F(AnnotatedPinRecoveryTest, FilesAreNumberedAmongTheSavedPins) {
    std::vector<RecoveryItem> items;
    // Eleven pins reach two-digit numbers. The names are not padded, so both lists sort as text:
    // "Pin 1.png", "Pin 10.png", "Pin 11.png", "Pin 2.png" and so on.
    for (int i = 0; i < 11; ++i) items.push_back(annotated(i % 2 ? Qt::blue : Qt::white));
    EXPECT_EQ(recovery.save(items), 11);
    QStringList expected;
    for (int n = 1; n <= 11; ++n) expected << QStringLiteral("Pin %1.png").arg(n);
    expected.sort();
    EXPECT_EQ(filesIn(datedFolder()), expected);
    // The filter leaves directories out, so the recovery folder itself does not count here; a
    // stray file beside it would.
    EXPECT_EQ(QDir(base.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(AnnotatedPinRecoveryTest, APinThatCannotBeFlattenedKeepsItsNumber) {
    PinsLog log;
    std::vector<RecoveryItem> items = {annotated(Qt::white), annotated(Qt::green)};
    // A null image cannot be flattened. The first pin is skipped, yet the second still becomes
    // "Pin 2.png", and the stored count is 1 because it counts files written, not pins handed
    // over.
    items[0].image = QImage();
    EXPECT_EQ(recovery.save(items), 1);
    EXPECT_EQ(filesIn(datedFolder()), QStringList{"Pin 2.png"});
    EXPECT_EQ(defaults.value(AnnotatedPinRecovery::kCountKey).toInt(), 1);
    // Skipping a pin is silent, unlike the folder failure tested further down.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AnnotatedPinRecoveryTest, NothingToWriteLeavesNoTrace) {
    EXPECT_EQ(recovery.save({}), 0);
    // With an empty list not even the parent folders are made, in contrast to the failing pins
    // below.
    EXPECT_FALSE(QDir(base.path()).exists(QStringLiteral("Tarnwick")));

    // Every pin fails: the dated folder goes again, its parents stay.
    std::vector<RecoveryItem> items = {annotated(Qt::white), annotated(Qt::white)};
    for (auto& item : items) item.image = QImage();
    EXPECT_EQ(recovery.save(items), 0);
    EXPECT_FALSE(QFileInfo::exists(datedFolder()));
    EXPECT_TRUE(
        QFileInfo::exists(QDir(base.path()).filePath(QStringLiteral("Tarnwick/Recovered Annotations"))));
    // Neither the folder nor the count is noted when no file was written.
    EXPECT_EQ(defaults.totalWrites(), 0);

    // An empty base path leaves nowhere to write, so the save returns 0 although the pin itself is
    // good.
    AnnotatedPinRecovery nowhere(defaults, QString(), [] { return kMoment; });
    EXPECT_EQ(nowhere.save({annotated(Qt::white)}), 0);
    EXPECT_EQ(defaults.totalWrites(), 0);
}

TEST_F(AnnotatedPinRecoveryTest, SavesWithinOneSecondGetFoldersOfTheirOwn) {
    // The clock stands still, so all three saves want the same name; the second and third folders
    // get " (2)" and " (3)".
    EXPECT_EQ(recovery.save({annotated(Qt::white), annotated(Qt::blue)}), 2);
    EXPECT_EQ(recovery.save({annotated(Qt::red)}), 1);
    EXPECT_EQ(recovery.save({annotated(Qt::gray)}), 1);

    // The first save's files are still there, untouched.
    EXPECT_EQ(filesIn(datedFolder()), (QStringList{"Pin 1.png", "Pin 2.png"}));
    EXPECT_EQ(filesIn(datedFolder(QStringLiteral(" (2)"))), QStringList{"Pin 1.png"});
    // The first save began with a white pin and the second with a red one, so an overwritten "Pin
    // 1.png" would show in the colour.
    const RecoveryItem white = annotated(Qt::white);
    const QImage expected = *AnnotationFlattener::flattenedImage(white.image, white.document);
    EXPECT_EQ(QImage(QDir(datedFolder()).filePath("Pin 1.png")).convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    // The store describes the latest save alone: the third folder with its single file, not a
    // total over the three.
    EXPECT_EQ(defaults.value(AnnotatedPinRecovery::kFolderKey).toString(),
              datedFolder(QStringLiteral(" (3)")));
    EXPECT_EQ(defaults.value(AnnotatedPinRecovery::kCountKey).toInt(), 1);
}

TEST_F(AnnotatedPinRecoveryTest, AnExistingFolderOfThatNameIsNeverRemoved) {
    // With the dated name taken, the failing save has to use the " (2)" folder, and its clean-up
    // may remove that one but not the folder found.
    ASSERT_TRUE(QDir().mkpath(datedFolder()));
    std::vector<RecoveryItem> failing = {annotated(Qt::white)};
    failing[0].image = QImage();
    EXPECT_EQ(recovery.save(failing), 0);
    // The empty folder that was there before stays; the one made here goes.
    EXPECT_TRUE(QFileInfo::exists(datedFolder()));
    EXPECT_FALSE(QFileInfo::exists(datedFolder(QStringLiteral(" (2)"))));
}

TEST_F(AnnotatedPinRecoveryTest, AFolderThatCannotBeMadeIsLogged) {
    PinsLog log;
    // A plain file with the name of the parent folder makes creating the directory fail on any
    // platform.
    QFile blocker(QDir(base.path()).filePath(QStringLiteral("Tarnwick")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(recovery.save({annotated(Qt::white)}), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("Could not create annotation recovery folder: ")))
        << log.lines[0].toStdString();
    EXPECT_EQ(defaults.totalWrites(), 0);
}

TEST(AnnotatedPinRecoveryNameTest, NamesTheFolderByTheLocalTime) {
    EXPECT_EQ(AnnotatedPinRecovery::folderName(kMoment), QStringLiteral("2026-03-05 at 09.07.02"));
    // All parts but the year differ from the first case, and none of them needs padding.
    EXPECT_EQ(AnnotatedPinRecovery::folderName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("2026-12-31 at 23.59.59"));
}

}  // namespace
}  // namespace tolva
