// x11-layouts: single
//
// The real program watching the desktop's screenshot folder: a screenshot
// written as a temporary file and renamed into place floats as a card at the
// bottom right, a newer one replaces it, hostile files in the folder (a FIFO,
// a huge file, a loop of links, a truncated PNG) neither block nor crash the
// watcher, a click on the card opens the editor, whose save raises no new
// card, and the mouse wheel tilted sideways dismisses the card. A screenshot folder made after the start and a Flameshot save
// folder set after the start are followed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The ids of the visible windows with this name.
QStringList visibleWindows(const QString& name) {
    return xdotoolOutput(
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool waitForWindow(const QString& name) {
    return waitFor([&] { return !visibleWindows(name).isEmpty(); }, 5000);
}

class ScreenshotThumbnailX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        seedSettings();
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
                 QStringLiteral("/Screenshots");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Watching screenshots in ") + folder, 10000))
            << program.output().toStdString();
    }

    // Written beside the target under a hidden name, then renamed into place,
    // the way screenshot tools save.
    QString saveScreenshot(const QString& name, QColor color) {
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(color);
        const QString temp = folder + QStringLiteral("/.") + name + QStringLiteral(".part");
        EXPECT_TRUE(image.save(temp, "PNG"));
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::rename(temp, path));
        return path;
    }

    bool waitForShown(int count) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 8000) {
            if (program.output().count(QStringLiteral("Screenshot thumbnail shown")) >= count) return true;
            // Reads what the program says meanwhile (the text never comes).
            program.waitForOutput(QStringLiteral("\x01"), 50);
        }
        return false;
    }

    // Saves a screenshot, waits for its card (the `shown`th) and clicks it:
    // the editor's window, or an empty string.
    QString openFromCard(const QString& name, QColor color, int shown) {
        saveScreenshot(name, color);
        if (!waitForShown(shown) || !waitForWindow(QStringLiteral("Screenshot thumbnail"))) return QString();
        const QString card = visibleWindows(QStringLiteral("Screenshot thumbnail")).value(0);
        if (!xdotool(args({"mousemove", "--window", card, 30, 40})) || !xdotool(args({"click", 1})))
            return QString();
        const QString title = QStringLiteral("Edit — ") + name;
        if (!waitForWindow(title)) return QString();
        return visibleWindows(title).value(0);
    }

    void photograph(const QString& name) {
        const QString dir = qEnvironmentVariable("TOLVA_BUILD_DIR") + QStringLiteral("/artefacts");
        QDir().mkpath(dir);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), dir + QLatin1Char('/') + name});
    }

    QString folder;
    TarnwickProcess program;
};

TEST_F(ScreenshotThumbnailX11Test, ANewScreenshotFloatsANewerOneReplacesItAndAClickOpensTheEditor) {
    saveScreenshot(QStringLiteral("Screenshot from 2026-12-16 10-00-00.png"), QColor(40, 120, 200));
    ASSERT_TRUE(waitForShown(1)) << program.output().toStdString();
    ASSERT_TRUE(waitForWindow(QStringLiteral("Screenshot thumbnail")));
    photograph(QStringLiteral("screenshot-thumbnail.png"));

    saveScreenshot(QStringLiteral("Screenshot from 2026-12-16 10-00-05.png"), QColor(200, 80, 40));
    ASSERT_TRUE(waitForShown(2)) << program.output().toStdString();
    EXPECT_EQ(visibleWindows(QStringLiteral("Screenshot thumbnail")).size(), 1);

    const QString card = visibleWindows(QStringLiteral("Screenshot thumbnail")).value(0);
    ASSERT_TRUE(xdotool(args({"mousemove", "--window", card, 30, 40})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    ASSERT_TRUE(waitForWindow(QStringLiteral("Edit — Screenshot from 2026-12-16 10-00-05.png")))
        << program.output().toStdString();
    EXPECT_TRUE(visibleWindows(QStringLiteral("Screenshot thumbnail")).isEmpty());
    photograph(QStringLiteral("screenshot-editor.png"));
}

// The editor the user moved and then closed opens the next screenshot where
// it stood, not centred again.
TEST_F(ScreenshotThumbnailX11Test, TheEditorClosedByTheUserOpensAgainWhereItStood) {
    const QString firstName = QStringLiteral("Screenshot from 2026-12-16 12-00-00.png");
    const QString first = openFromCard(firstName, QColor(40, 120, 200), 1);
    ASSERT_FALSE(first.isEmpty()) << program.output().toStdString();
    const QRect placed = windowGeometry(first);
    ASSERT_TRUE(xdotool(args({"windowmove", first, 40, 30})));
    QRect moved;
    ASSERT_TRUE(waitFor([&] { return (moved = windowGeometry(first)).topLeft() != placed.topLeft(); }));
    QProcess::execute(QStringLiteral("wmctrl"), {"-F", "-c", QStringLiteral("Edit — ") + firstName});
    ASSERT_TRUE(waitFor([&] { return visibleWindows(QStringLiteral("Edit — ")).isEmpty(); }));

    const QString second =
        openFromCard(QStringLiteral("Screenshot from 2026-12-16 12-00-05.png"), QColor(200, 80, 40), 2);
    ASSERT_FALSE(second.isEmpty()) << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return windowGeometry(second) == moved; }, 5000))
        << "at " << windowGeometry(second).x() << "," << windowGeometry(second).y() << ", was at "
        << moved.x() << "," << moved.y();
}

// An editor another program destroyed (`xdotool windowclose`, behind the
// toolkit's back) opens again from the next card, in a new window, without
// the program warning of the requests that failed on the dead one.
TEST_F(ScreenshotThumbnailX11Test, TheEditorAnotherProgramDestroyedOpensAgainFromTheNextCard) {
    const QString first =
        openFromCard(QStringLiteral("Screenshot from 2026-12-16 13-00-00.png"), QColor(40, 120, 200), 1);
    ASSERT_FALSE(first.isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("windowclose"), first}));
    ASSERT_TRUE(waitFor([&] { return visibleWindows(QStringLiteral("Edit — ")).isEmpty(); }));

    const QString second =
        openFromCard(QStringLiteral("Screenshot from 2026-12-16 13-00-05.png"), QColor(200, 80, 40), 2);
    ASSERT_FALSE(second.isEmpty()) << program.output().toStdString();
    EXPECT_NE(second, first);
    EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error"))) << program.output().toStdString();
}

TEST_F(ScreenshotThumbnailX11Test, TiltingTheMouseWheelSidewaysDismissesTheCard) {
    saveScreenshot(QStringLiteral("Screenshot from 2026-12-16 09-30-00.png"), QColor(40, 120, 200));
    ASSERT_TRUE(waitForShown(1)) << program.output().toStdString();
    ASSERT_TRUE(waitForWindow(QStringLiteral("Screenshot thumbnail")));
    const QString card = visibleWindows(QStringLiteral("Screenshot thumbnail")).value(0);
    ASSERT_TRUE(xdotool(args({"mousemove", "--window", card, 60, 40})));
    // Buttons 6 and 7: the wheel tilted left or right; two notches.
    ASSERT_TRUE(xdotool(args({"click", "--repeat", 2, 7})));
    EXPECT_TRUE(waitFor([&] { return visibleWindows(QStringLiteral("Screenshot thumbnail")).isEmpty(); }, 5000))
        << program.output().toStdString();
}

TEST_F(ScreenshotThumbnailX11Test, HostileFilesNeitherBlockNorCrashTheWatcher) {
    // A FIFO and a loop of links are never taken; a file past the size cap is
    // passed over without a word.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/Screenshot fifo.png")).constData(), 0600),
              0);
    QFile::link(folder + QStringLiteral("/Screenshot loop b.png"),
                folder + QStringLiteral("/Screenshot loop a.png"));
    QFile::link(folder + QStringLiteral("/Screenshot loop a.png"),
                folder + QStringLiteral("/Screenshot loop b.png"));
    {
        QFile huge(folder + QStringLiteral("/Screenshot huge.png"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(1) << 31));  // sparse: two gigabytes of nothing
    }
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Screenshot file skipped"), 8000))
        << program.output().toStdString();

    // A truncated PNG is passed over quietly: it says nothing of access.
    {
        QFile truncated(folder + QStringLiteral("/Screenshot truncated.png"));
        ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
        truncated.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    }
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("not a decodable image"), 8000))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("Could not read a screenshot")));

    // The watcher still works.
    saveScreenshot(QStringLiteral("Screenshot good.png"), QColor(20, 160, 90));
    ASSERT_TRUE(waitForShown(1)) << program.output().toStdString();
    EXPECT_TRUE(waitForWindow(QStringLiteral("Screenshot thumbnail")));
    EXPECT_TRUE(program.terminate(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

TEST_F(ScreenshotThumbnailX11Test, AnEditorSaveRaisesNoNewCard) {
    const QString shot = saveScreenshot(QStringLiteral("Screenshot from 2026-12-16 11-00-00.png"), QColor(90, 60, 160));
    ASSERT_TRUE(waitForShown(1)) << program.output().toStdString();
    ASSERT_TRUE(waitForWindow(QStringLiteral("Screenshot thumbnail")));
    const QString card = visibleWindows(QStringLiteral("Screenshot thumbnail")).value(0);
    ASSERT_TRUE(xdotool(args({"mousemove", "--window", card, 30, 40})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    const QString title = QStringLiteral("Edit — Screenshot from 2026-12-16 11-00-00.png");
    ASSERT_TRUE(waitForWindow(title)) << program.output().toStdString();
    const QString editor = visibleWindows(title).value(0);
    ASSERT_TRUE(xdotool(args({"windowactivate", "--sync", editor})));
    const QDateTime before = QFileInfo(shot).lastModified();
    ASSERT_TRUE(xdotool(args({"key", "--clearmodifiers", "ctrl+s"})));

    // The file is written anew, the watcher looks at it and passes it over.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("passes over a file the program saved"), 8000))
        << program.output().toStdString();
    EXPECT_NE(QFileInfo(shot).lastModified(), before);
    EXPECT_EQ(program.output().count(QStringLiteral("Screenshot thumbnail shown")), 1);
    EXPECT_TRUE(visibleWindows(QStringLiteral("Screenshot thumbnail")).isEmpty());
    EXPECT_FALSE(visibleWindows(title).isEmpty());  // the editor, with its history, stays
}

// Starts with a Pictures folder but no screenshot folder in it, as a fresh
// account does, and no Flameshot settings.
class ScreenshotFolderChangesX11Test : public ScreenshotThumbnailX11Test {
protected:
    void SetUp() override {
        seedSettings();
        pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QDir(pictures + QStringLiteral("/Screenshots")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pictures));
        flameshotConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/flameshot");
        QDir(flameshotConfig).removeRecursively();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Watching screenshots in ") + pictures + QLatin1Char('\n'), 10000))
            << program.output().toStdString();
    }
    void TearDown() override { QDir(flameshotConfig).removeRecursively(); }

    QString pictures;
    QString flameshotConfig;
};

TEST_F(ScreenshotFolderChangesX11Test, AFolderMadeAfterTheStartAndAFlameshotFolderSetLaterAreFollowed) {
    // The desktop's tool makes its folder with its first screenshot.
    folder = pictures + QStringLiteral("/Screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    saveScreenshot(QStringLiteral("Screenshot from 2026-12-16 12-00-00.png"), QColor(30, 140, 70));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Watching screenshots in ") + folder, 8000))
        << program.output().toStdString();
    ASSERT_TRUE(waitForShown(1)) << program.output().toStdString();

    // Flameshot told to save into a folder of its own: its date-named
    // files float too.
    const QString flame = QDir::homePath() + QStringLiteral("/Flame Shots");
    ASSERT_TRUE(QDir().mkpath(flame));
    ASSERT_TRUE(QDir().mkpath(flameshotConfig));
    {
        QFile ini(flameshotConfig + QStringLiteral("/flameshot.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nsavePath=~/Flame Shots\nsavePathFixed=true\n");
    }
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Watching screenshots in ") + flame, 8000))
        << program.output().toStdString();
    folder = flame;
    saveScreenshot(QStringLiteral("2026-12-16_23-04.png"), QColor(220, 180, 30));
    ASSERT_TRUE(waitForShown(2)) << program.output().toStdString();
    EXPECT_EQ(visibleWindows(QStringLiteral("Screenshot thumbnail")).size(), 1);
}

// The names GNOME, KDE and XFCE give their screenshots float as cards in
// Pictures and in its Screenshots folder, one made after the start included,
// and Pictures stays watched once the Screenshots folder is there.
TEST_F(ScreenshotFolderChangesX11Test, EveryCommonNameFloatsInPicturesAndItsScreenshotsFolder) {
    const char* names[] = {"Screenshot from 2026-12-17 12-50-0%1.png", "Screenshot_20261217_12020%1.png",
                           "Screenshot_2026-12-17_12-00-0%1.png"};
    int shown = 0;
    auto saveEach = [&](int round) {
        for (const char* name : names) {
            const QString file = QString::fromUtf8(name).arg(round);
            saveScreenshot(file, QColor(30 + 40 * shown, 120, 90));
            ASSERT_TRUE(waitForShown(++shown)) << file.toStdString() << " in " << folder.toStdString() << "\n"
                                               << program.output().toStdString();
        }
    };
    folder = pictures;
    saveEach(1);
    if (HasFatalFailure()) return;

    folder = pictures + QStringLiteral("/Screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Watching screenshots in ") + folder, 8000))
        << program.output().toStdString();
    saveEach(2);
    if (HasFatalFailure()) return;

    folder = pictures;
    saveEach(3);
    if (HasFatalFailure()) return;
    EXPECT_EQ(visibleWindows(QStringLiteral("Screenshot thumbnail")).size(), 1);
}

}  // namespace
}  // namespace tolva::test
