// x11-layouts: single
//
// The folders the real program makes for the user's own data are the
// user's alone (0700) under any umask, folders already there keep their
// modes, and the lock that keeps one copy running is the user's alone
// (0600): a first start in a home with no ~/.config makes it with its
// settings folder and the data folder, and a drawing screenshot with no
// Desktop folder makes ~/Desktop.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "harness/test_environment.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The permission bits of `path`, or -1 when there is nothing.
int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

bool makeFolder(const QString& path, mode_t mode) {
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

TEST(PrivateFoldersX11Test, FoldersTheProgramMakesAreTheUsersAloneUnderAnyUmask) {
    for (const mode_t mask : {mode_t(000), mode_t(022)}) {
        SCOPED_TRACE(QStringLiteral("umask %1").arg(mask, 3, 8, QLatin1Char('0')).toStdString());
        const QString root =
            QDir(sandboxRoot()).filePath(QStringLiteral("umask-%1").arg(mask, 3, 8, QLatin1Char('0')));
        const QString home = root + QStringLiteral("/home");
        const QString runtime = root + QStringLiteral("/runtime");
        // Folders of the user's that are there already, each with a mode of
        // its own.
        ASSERT_TRUE(makeFolder(home, 0751));
        ASSERT_TRUE(makeFolder(home + QStringLiteral("/.local"), 0750));
        ASSERT_TRUE(makeFolder(runtime, 0700));

        TarnwickProcess app;
        app.setEnvironment(QStringLiteral("HOME"), home);
        app.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            app.unsetEnvironment(QString::fromLatin1(name));
        const mode_t before = ::umask(mask);
        const bool started = app.startAndWaitUntilStarted();
        ::umask(before);
        ASSERT_TRUE(started) << app.output().toStdString();

        // The first start keeps its settings.
        const QString settings = home + QStringLiteral("/.config/com.brellin.tarnwick/defaults.ini");
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(settings); })) << app.output().toStdString();
        // A drawing screenshot with the default folder, which is not there.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+d")}));
        ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay shown"), 10000))
            << app.output().toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        ASSERT_TRUE(app.waitForOutput(
            QStringLiteral("Saved a drawing screenshot to ") + home + QStringLiteral("/Desktop/"), 10000))
            << app.output().toStdString();

        const struct {
            const char* path;
            int mode;
        } expected[] = {
            {"", 0751},
            {"/.local", 0750},
            {"/.config", 0700},
            {"/.config/com.brellin.tarnwick", 0700},
            {"/.config/com.brellin.tarnwick/defaults.ini", 0600},
            {"/.local/share", 0700},
            {"/.local/share/com.brellin.tarnwick", 0700},
            {"/Desktop", 0700},
        };
        for (const auto& e : expected)
            EXPECT_EQ(modeOf(home + QLatin1String(e.path)), e.mode)
                << "~" << e.path << " is "
                << QString::number(modeOf(home + QLatin1String(e.path)), 8).toStdString();
        EXPECT_EQ(modeOf(runtime), 0700);
        EXPECT_EQ(modeOf(runtime + QStringLiteral("/tarnwick.lock")), 0600)
            << "the lock is "
            << QString::number(modeOf(runtime + QStringLiteral("/tarnwick.lock")), 8).toStdString();
        EXPECT_TRUE(app.terminate(5000));
    }
}

}  // namespace
}  // namespace tolva::test
