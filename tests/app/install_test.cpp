// The install step of ./scripts/run.sh (scripts/install.sh) puts the real
// program, its module, desktop entries and icons under a prefix; that copy
// counts as installed, so launch at login is accepted for it and its entries
// start it by its full path; --uninstall takes exactly those files away.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/install_location.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "support/launch_at_login.h"

namespace tolva::test {
namespace {

int runInstall(const QStringList& arguments, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TOLVA_TESTS_PROJECT_DIR "/scripts/install.sh"), arguments);
    if (!p.waitForFinished(120000)) return -1;
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString execOf(const QString& entryPath) {
    QFile f(entryPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    return {};
}

TEST(InstallTest, TheInstalledCopyHasItsEntriesAndMayStartAtLogin) {
    QTemporaryDir home;
    const QString prefix = home.filePath(QStringLiteral("my apps/.local"));
    QString output;
    ASSERT_EQ(runInstall({QStringLiteral("--no-build"), QStringLiteral("--build-dir"),
                          QStringLiteral(TOLVA_TESTS_BUILD_DIR), QStringLiteral("--prefix"), prefix},
                         &output),
              0)
        << output.toStdString();

    const QString exe = prefix + QStringLiteral("/bin/tarnwick");
    for (const QString& file :
         {exe, prefix + QStringLiteral("/lib/tarnwick/tarnwick-media-web.so"),
          prefix + QStringLiteral("/lib/tarnwick/tarnwick-video-page"),
          prefix + QStringLiteral("/lib/tarnwick/tarnwick-ocr.so"),
          prefix + QStringLiteral("/lib/tarnwick/tarnwick-translate.so"),
          prefix + QStringLiteral("/share/applications/tarnwick.desktop"),
          prefix + QStringLiteral("/share/applications/tarnwick-pin.desktop"),
          prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/tarnwick.svg"),
          prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/tarnwick.png")})
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(exe).isExecutable());

    // The entries start this copy by its full path, spaces and all.
    for (const auto& [entry, code] : {std::pair{QStringLiteral("tarnwick.desktop"), QStringLiteral("%u")},
                                      std::pair{QStringLiteral("tarnwick-pin.desktop"), QStringLiteral("%F")}}) {
        const QString exec = execOf(prefix + QStringLiteral("/share/applications/") + entry);
        EXPECT_TRUE(exec.endsWith(QLatin1Char(' ') + code)) << exec.toStdString();
        EXPECT_EQ(DesktopEntry::execArguments(exec).value_or(QStringList()).value(0), exe) << exec.toStdString();
    }

    // That copy counts as installed: launch at login is accepted and the
    // autostart entry starts it.
    ASSERT_TRUE(InstallLocation::isInstalled(exe));
    const QString autostart = home.filePath(QStringLiteral("config/autostart/tarnwick.desktop"));
    XdgAutostartLoginItem item(exe, autostart);
    LaunchAtLogin launch(item, [&] { return InstallLocation::isInstalled(exe); });
    EXPECT_EQ(launch.setEnabled(true), std::nullopt);
    EXPECT_EQ(item.status(), ILoginItem::Status::enabled);
    EXPECT_EQ(DesktopEntry::execArguments(execOf(autostart)).value_or(QStringList()).value(0), exe);

    // The build folder's own copy is not installed and says how to install.
    const QString built = QStringLiteral(TOLVA_TESTS_BUILD_DIR "/src/tarnwick");
    EXPECT_FALSE(InstallLocation::isInstalled(built));
    XdgAutostartLoginItem builtItem(built, home.filePath(QStringLiteral("other/tarnwick.desktop")));
    EXPECT_EQ(LaunchAtLogin(builtItem, [&] { return InstallLocation::isInstalled(built); }).setEnabled(true),
              launchAtLoginNeedsInstallMessage());

    ASSERT_EQ(runInstall({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), prefix}, &output), 0)
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(exe));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/share/applications/tarnwick.desktop")));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/tarnwick.png")));
    EXPECT_TRUE(QFileInfo(autostart).isFile()) << "the user's own files stay";
}

}  // namespace
}  // namespace tolva::test
