/*
 * Checks which folders are taken as the places where screenshots are saved, and which file names
 * count in each. The fixture builds a home folder inside a temporary directory and hands its paths
 * to the locator through `sources`, so the answers depend on the configuration files and values a
 * test sets and not on the real user's. A test first adjusts `sources`, `gnome` or a file and then
 * calls locate, which gives one folder or nothing, or locatePlaces, which gives places with their
 * name rules and the paths to watch for changes.
 */
#include <gtest/gtest.h>

#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "screenshot/screenshot_folder_locator.h"

namespace tolva {
namespace {

using L = ScreenshotFolderLocator;

// Lays out the folders that the configured values may point to. Tests add or remove folders to
// decide which of those values can be used.
class FolderLocatorTest : public ::testing::Test {
protected:
    FolderLocatorTest() {
        QDir(dir.path()).mkpath(QStringLiteral("home/.config/xfce4"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Pictures/Screenshots"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Kde Shots"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Xfce"));
        QDir(dir.path()).mkpath(QStringLiteral("home/Gnome"));
        home = dir.filePath(QStringLiteral("home"));
        // The function captures `this` and reads `gnome` when it is called, so a test can change
        // `gnome` later without building `sources` again.
        sources = {QStringLiteral("GNOME"), home, home + QStringLiteral("/.config"),
                   home + QStringLiteral("/Pictures"), [this] { return gnome; }};
    }
    // Writes a file below home, replacing its former text. Its folder must already exist, because
    // opening a file does not create one.
    void put(const QString& relative, const QByteArray& text) {
        QFile f(home + QLatin1Char('/') + relative);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    QTemporaryDir dir;
    QString home;
    // What the GNOME setting answers; empty until a test assigns it.
    QString gnome;
    L::Sources sources;
};

TEST_F(FolderLocatorTest, TheDesktopsOwnToolComesFirstThenPicturesScreenshots) {
    // The value is a file URL with an encoded space and a trailing slash. The expected folder is
    // home/Kde Shots, so it must be decoded and the slash dropped.
    put(QStringLiteral(".config/spectaclerc"),
        "[General]\ndefaultSaveLocation=file://" + QFile::encodeName(home) + "/Kde%20Shots/\n");
    // This folder does not exist, which is why XFCE falls through to the GNOME folder in the cases
    // below.
    put(QStringLiteral(".config/xfce4/xfce4-screenshooter"), "screenshot_dir=file:///nowhere\n");
    gnome = QStringLiteral("~/Gnome");

    struct Case {
        const char* desktop;
        QString folder;
    };
    // KDE shows that the desktop's own setting wins over GNOME's. With an empty desktop name there
    // is no own tool, and the GNOME folder is used.
    for (const Case& c : {Case{"GNOME", home + "/Gnome"}, Case{"KDE", home + "/Kde Shots"},
                          Case{"XFCE", home + "/Gnome"}, Case{"", home + "/Gnome"}}) {
        sources.desktop = QString::fromLatin1(c.desktop);
        EXPECT_EQ(L::locate(sources), c.folder) << c.desktop;
    }
    // Configured folders that do not exist, or relative paths, are passed over.
    gnome = QStringLiteral("Gnome");
    sources.desktop = QStringLiteral("GNOME");
    // spectaclerc still names an existing folder, yet under GNOME the answer is
    // Pictures/Screenshots and not that one.
    EXPECT_EQ(L::locate(sources), home + "/Pictures/Screenshots");
    // Now the XFCE setting names a folder that exists, so the same desktop that fell through
    // before gets its own.
    put(QStringLiteral(".config/xfce4/xfce4-screenshooter"), "screenshot_dir=~/Xfce\n");
    sources.desktop = QStringLiteral("XFCE");
    EXPECT_EQ(L::locate(sources), home + "/Xfce");
}

TEST_F(FolderLocatorTest, WithoutAScreenshotsFolderPicturesServesAndWithoutThatNothing) {
    QDir(home + "/Pictures/Screenshots").removeRecursively();
    // Nothing is configured here and `gnome` is empty, so the search goes straight to the pictures
    // folder.
    EXPECT_EQ(L::locate(sources), home + "/Pictures");
    sources.pictures.clear();
    // Home exists but is not offered as a last resort; the result is empty.
    EXPECT_FALSE(L::locate(sources));
    EXPECT_EQ(L::configuredPath(QStringLiteral("~"), home), home);
    // The path is worked out from the text alone: /a/b c is returned although no test creates it.
    EXPECT_EQ(L::configuredPath(QStringLiteral("file:///a/b%20c"), home), QStringLiteral("/a/b c"));
    // A value in none of the accepted forms gives an empty path, and the tilde inside it is not
    // expanded.
    EXPECT_EQ(L::configuredPath(QStringLiteral("$(rm -rf ~)"), home), QString());
}

TEST_F(FolderLocatorTest, TheX11ToolsFoldersComeWithTheNamesTheyGive) {
    QDir(home).mkpath(QStringLiteral("Flame"));
    QDir(home).mkpath(QStringLiteral(".config/flameshot"));
    QDir(home).mkpath(QStringLiteral(".config/ksnip"));
    // No file name pattern is set, so names such as 2026-12-16_23-04 below must be matched by the
    // tool's default one.
    put(QStringLiteral(".config/flameshot/flameshot.ini"), "[General]\nsavePath=~/Flame\nsavePathFixed=true\n");
    // A relative folder is no folder: ksnip's files are looked for where it
    // saves without one.
    put(QStringLiteral(".config/ksnip/ksnip.conf"), "[Application]\nSaveDirectory=../../etc\n");
    // The template applies to Pictures/Screenshots even though the desktop is GNOME.
    put(QStringLiteral(".config/spectaclerc"), "[ImageSave]\nimageFilenameTemplate=Capture_<yyyy><MM>\n");
    // scrot is the one program reported as installed; it has no configuration file here and brings
    // in home itself.
    sources.hasProgram = [](const QString& name) { return name == QLatin1String("scrot"); };

    const L::Result result = L::locatePlaces(sources);
    std::map<QString, ScreenshotNameRules> rules;
    // Keyed by folder, so the order of the places does not matter to the cases; the first place is
    // checked separately.
    for (const ScreenshotPlace& place : result.places) rules[place.folder] = place.rules;
    ASSERT_EQ(result.places.size(), 4u);
    EXPECT_EQ(result.places.front().folder, home + "/Pictures/Screenshots");
    // These checks come before the table, because operator[] would insert default rules for a
    // missing folder, and their common prefixes could hide the loss.
    ASSERT_TRUE(rules.count(home + "/Flame"));
    ASSERT_TRUE(rules.count(home + "/Pictures"));
    ASSERT_TRUE(rules.count(home));

    struct Case {
        QString folder;
        const char* name;
        bool screenshot;
    };
    const QString shots = home + "/Pictures/Screenshots";
    for (const Case& c : {
             Case{shots, "Screenshot from 2026-12-16 23-04-10.png", true},
             Case{shots, "capture_202612.png", true},  // the desktop's own template
             Case{shots, "2026-12-16-230420_2560x1440_scrot.png", true},
             Case{shots, "holiday.png", false},
             Case{home + "/Pictures", "ksnip_20261216-230410.png", true},  // where ksnip saves by default
             Case{home + "/Pictures", "Screenshot 1.png", true},
             Case{home + "/Pictures", "holiday.png", false},
             Case{home + "/Flame", "2026-12-16_23-04.png", true},
             Case{home + "/Flame", "2026-12-16_23-04_1.png", true},
             Case{home + "/Flame", "Screenshot from 2026.png", true},
             Case{home + "/Flame", "2026-12-16 holiday.png", false},
             Case{home, "2026-12-16-230420_2560x1440_scrot.png", true},
             Case{home, "Screenshot_20261217_120200.png", true},
             Case{home, "notes.png", false},
         }) {
        EXPECT_EQ(rules[c.folder].matches(QString::fromUtf8(c.name)), c.screenshot) << c.folder.toStdString() << " "
                                                                                   << c.name;
    }
    // Watched files need not exist: nothing here creates dconf/user, but a setting may appear in
    // it later.
    EXPECT_TRUE(result.watchPaths.contains(home + "/.config/flameshot/flameshot.ini"));
    EXPECT_TRUE(result.watchPaths.contains(home + "/.config/dconf/user"));
}

// With no tool installed or configured, Pictures/Screenshots and Pictures
// are both watched, whichever the desktop prefers, and the common tools'
// names count in each.
TEST_F(FolderLocatorTest, PicturesAndItsScreenshotsFolderBothCountEveryCommonName) {
    // An empty function means there is no GNOME setting to ask, so the locator has to test it
    // before calling.
    sources.gnomeAutoSaveDirectory = nullptr;
    for (const char* desktop : {"GNOME", "KDE", "XFCE", ""}) {
        sources.desktop = QString::fromLatin1(desktop);
        const L::Result result = L::locatePlaces(sources);
        std::vector<QString> folders;
        for (const ScreenshotPlace& place : result.places) folders.push_back(place.folder);
        // Comparing whole vectors fixes the order and rules out further places.
        EXPECT_EQ(folders, (std::vector<QString>{home + "/Pictures/Screenshots", home + "/Pictures"}))
            << desktop;
        for (const ScreenshotPlace& place : result.places) {
            for (const char* name :
                 {"Screenshot from 2026-12-17 12-50-00.png", "Screenshot_20261217_120200.png",
                  "Screenshot_2026-12-17_12-00-00.png", "2026-12-17_12-00.png", "ksnip_20261217-120000.png",
                  "2026-12-17-120000_1920x1080_scrot.png"})
                EXPECT_TRUE(place.rules.matches(QString::fromUtf8(name)))
                    << place.folder.toStdString() << " " << name;
            // A date is not enough: neither a camera's prefix nor a word before the date turns a
            // name into a screenshot.
            for (const char* name : {"holiday.png", "IMG_20261217_120000.jpg", "scan 2026-12-17.png"})
                EXPECT_FALSE(place.rules.matches(QString::fromUtf8(name)))
                    << place.folder.toStdString() << " " << name;
        }
    }
}

TEST_F(FolderLocatorTest, FoldersNotThereYetAreWatchedForAndUntrustedValuesNeverCount) {
    QDir(home + "/Pictures").removeRecursively();
    // /etc exists, so splitting this value at the line break would yield a place. The value has to
    // be dropped as a whole.
    gnome = QStringLiteral("~/Shots\n/etc");
    L::Result result = L::locatePlaces(sources);
    EXPECT_TRUE(result.places.empty());
    // The folder was just removed, yet its path stays on the watch list so that its return can be
    // noticed.
    EXPECT_TRUE(result.watchPaths.contains(home + "/Pictures/Screenshots"));
    EXPECT_TRUE(result.watchPaths.contains(home + "/.config/user-dirs.dirs"));

    // Flameshot told to save into a relative or a missing folder saves
    // where its dialog starts: here nothing but home is there.
    QDir(home).mkpath(QStringLiteral(".config/flameshot"));
    // A path that climbs upwards, a missing folder, a quoted empty value and a plain relative name
    // must all lead to home.
    for (const char* value : {"../../etc", "/no/such/folder", "\"\"", "relative"}) {
        put(QStringLiteral(".config/flameshot/flameshot.ini"),
            QByteArray("[General]\nsavePath=") + value + "\nfilenamePattern=%Y%m%d\n");
        result = L::locatePlaces(sources);
        ASSERT_EQ(result.places.size(), 1u) << value;
        EXPECT_EQ(result.places.front().folder, home) << value;
        // The configured pattern %Y%m%d accepts 20261216; the next name counts through the common
        // prefixes, which remain beside the pattern.
        EXPECT_TRUE(result.places.front().rules.matches(QStringLiteral("20261216.png")));
        EXPECT_TRUE(result.places.front().rules.matches(QStringLiteral("Screenshot 1.png")));
        EXPECT_FALSE(result.places.front().rules.matches(QStringLiteral("holiday.png")));
    }
}

}  // namespace
}  // namespace tolva
