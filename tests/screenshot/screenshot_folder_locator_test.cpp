#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "screenshot/screenshot_folder_locator.h"

namespace tolva {
namespace {

using L = ScreenshotFolderLocator;

class FolderLocatorTest : public ::testing::Test {
protected:
    FolderLocatorTest() {
        QDir(dir.path()).mkpath(QStringLiteral("home/.config/xfce4"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Pictures/Screenshots"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Kde Shots"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Xfce"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Gnome"));
        home = dir.filePath(QStringLiteral("home"));
        sources = {QStringLiteral("GNOME"), home, home + QStringLiteral("/.config"),
                   home + QStringLiteral("/Pictures"), [this] { return gnome; }};
    }
    void put(const QString& relative, const QByteArray& text) {
        QFile f(home + QLatin1Char('/') + relative);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    QTemporaryDir dir;
    QString home;
    QString gnome;
    L::Sources sources;
};

TEST_F(FolderLocatorTest, TheDesktopsOwnToolComesFirstThenPicturesScreenshots) {
    put(QStringLiteral(".config/spectaclerc"),
        "[General]\ndefaultSaveLocation=file://" + QFile::encodeName(home) + "/Kde%20Shots/\n");
    put(QStringLiteral(".config/xfce4/xfce4-screenshooter"), "screenshot_dir=file:///nowhere\n");
    gnome = QStringLiteral("~/Gnome");

    struct Case {
        const char* desktop;
        QString folder;
    };
    for (const Case& c : {Case{"GNOME", home + "/Gnome"}, Case{"KDE", home + "/Kde Shots"},
                          Case{"XFCE", home + "/Gnome"}, Case{"", home + "/Gnome"}}) {
        sources.desktop = QString::fromLatin1(c.desktop);
        EXPECT_EQ(L::locate(sources), c.folder) << c.desktop;
    }
    // Configured folders that do not exist, or relative paths, are passed over.
    gnome = QStringLiteral("Gnome");
    sources.desktop = QStringLiteral("GNOME");
    EXPECT_EQ(L::locate(sources), home + "/Pictures/Screenshots");
    put(QStringLiteral(".config/xfce4/xfce4-screenshooter"), "screenshot_dir=~/Xfce\n");
    sources.desktop = QStringLiteral("XFCE");
    EXPECT_EQ(L::locate(sources), home + "/Xfce");
}

TEST_F(FolderLocatorTest, WithoutAScreenshotsFolderPicturesServesAndWithoutThatNothing) {
    QDir(home + "/Pictures/Screenshots").removeRecursively();
    EXPECT_EQ(L::locate(sources), home + "/Pictures");
    sources.pictures.clear();
    EXPECT_FALSE(L::locate(sources));
    EXPECT_EQ(L::configuredPath(QStringLiteral("~"), home), home);
    EXPECT_EQ(L::configuredPath(QStringLiteral("file:///a/b%20c"), home), QStringLiteral("/a/b c"));
    EXPECT_EQ(L::configuredPath(QStringLiteral("$(rm -rf ~)"), home), QString());
}

}  // namespace
}  // namespace tolva
