// The real program under X11: one instance per user, later launches hand over
// their arguments and exit, and SIGTERM ends it cleanly.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/single_instance.h"
#include "core/app_settings.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/x11/x11_window_list.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/tray_host.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

TEST(AppLifecycleX11Test, VersionAnswersWithoutStarting) {
    QString out;
    EXPECT_EQ(TarnwickProcess::runOnce({"--version"}, 5000, &out), 0);
    EXPECT_TRUE(out.startsWith("Tarnwick ")) << out.toStdString();
    EXPECT_TRUE(out.trimmed().endsWith(")")) << out.toStdString();
}

// --help prints the options and the scheme's links and leaves a running
// instance alone; without a display every start says so in one line.
TEST(AppLifecycleX11Test, HelpAnswersAndNoDisplayIsOneLine) {
    TarnwickProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("Started Tarnwick"));

    QString out;
    EXPECT_EQ(TarnwickProcess::runOnce({"--help"}, 5000, &out), 0);
    for (const char* part :
         {"Usage: tarnwick", "--version", "--help", "tarnwick://notes", "tarnwick://media/toggle"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(part))) << part << "\n" << out.toStdString();
    // A reopen would have reached the first instance as a request for settings.
    EXPECT_EQ(TarnwickProcess::runOnce({}), 0);
    ASSERT_TRUE(first.waitForOutput("showSettings"));
    EXPECT_EQ(first.output().count("showSettings"), 1) << "--help reached the running instance";

    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"--version"}, QStringList{}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":97");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TarnwickProcess::binaryPath(), arguments);
        ASSERT_TRUE(p.waitForFinished(5000));
        const QString text = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "aborted: " << text.toStdString();
        if (arguments.isEmpty()) {
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_EQ(text.count('\n'), 1) << text.toStdString();
            EXPECT_TRUE(text.contains("needs an X11 display")) << text.toStdString();
        } else {
            EXPECT_EQ(p.exitCode(), 0) << text.toStdString();
        }
    }
    ASSERT_TRUE(first.terminate(1000));
}

// The owner of the selection through which dbus-launch offers a session bus
// it started for this display ("autolaunch"), or 0.
std::uint32_t autolaunchedBusOwner() {
    QFile idFile(QStringLiteral("/etc/machine-id"));
    if (!idFile.open(QIODevice::ReadOnly)) idFile.setFileName(QStringLiteral("/var/lib/dbus/machine-id"));
    if (!idFile.isOpen() && !idFile.open(QIODevice::ReadOnly)) return 0;
    const passwd* user = ::getpwuid(::getuid());
    const QByteArray name = "_DBUS_SESSION_BUS_SELECTION_" + QByteArray(user ? user->pw_name : "") + "_" +
                            idFile.readAll().trimmed();
    return selectionOwner(name);
}

// A session without a bus: Tarnwick never starts one of its own, which would
// stay behind, tied to the display, after it quits.
TEST(AppLifecycleX11Test, NoSessionBusStartsNoBusDaemon) {
    ASSERT_EQ(autolaunchedBusOwner(), 0u) << "a bus was left by an earlier test";
    TarnwickProcess app;
    app.unsetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick"));
    // The tray's probe for a StatusNotifier host runs at start-up.
    ASSERT_TRUE(app.waitForOutput("Tray icon installed"));
    EXPECT_EQ(autolaunchedBusOwner(), 0u) << "a session bus was started";
    ASSERT_TRUE(app.terminate(1000));
    EXPECT_EQ(autolaunchedBusOwner(), 0u);
}

// The program's visible managed windows (its alerts here).
std::vector<ListedWindow> ourWindows() {
    std::vector<ListedWindow> out;
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect) out.push_back(w);
    return out;
}

TEST(AppLifecycleX11Test, SecondLaunchForwardsAndExits) {
    seedSettings();
    TarnwickProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("Started Tarnwick") ||
                QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tarnwick.socket"));

    EXPECT_EQ(TarnwickProcess::runOnce({"tarnwick://notes"}), 0);
    EXPECT_TRUE(first.waitForOutput("tarnwick://notes")) << first.output().toStdString();

    EXPECT_EQ(TarnwickProcess::runOnce({}), 0);
    EXPECT_TRUE(first.waitForOutput("showSettings")) << first.output().toStdString();
    // The notepad and the settings window are up before the signal comes.
    EXPECT_TRUE(waitUntil([] { return ourWindows().size() == 2; }, 10000));

    ASSERT_TRUE(first.terminate(1000)) << "did not end within a second of SIGTERM";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

bool anAlertOfOursIsActive() {
    const std::uint32_t active = activeWindow();
    for (const ListedWindow& w : ourWindows())
        if (w.id == active) return true;
    return false;
}

TEST(AppLifecycleX11Test, AnAlertOpenedByASecondLaunchIsAnsweredAndTheFirstRunsOn) {
    seedSettings();
    TrayHost tray;
    ASSERT_TRUE(tray.started());
    TarnwickProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("Started Tarnwick", 10000)) << first.output().toStdString();

    // Each launch names nothing that can be pinned: the first instance says
    // "Nothing to pin", and answering it (Return, then Space on the focused
    // OK button) must leave it running.
    const QStringList launches = {QStringLiteral("missing.png"), QStringLiteral("file:///nowhere/missing.png")};
    int reopened = 0;
    for (qsizetype i = 0; i < launches.size(); ++i) {
        SCOPED_TRACE(launches[i].toStdString());
        EXPECT_EQ(TarnwickProcess::runOnce({launches[i]}), 0);
        ASSERT_TRUE(waitUntil(anAlertOfOursIsActive, 10000)) << first.output().toStdString();
        ASSERT_TRUE(xdotool({"key", i == 0 ? "Return" : "space"}));
        ASSERT_TRUE(waitUntil([] { return ourWindows().empty(); }, 10000)) << "the alert stays";

        // Still there and still listening (a link that opens no window, so
        // the next alert is the only window of ours).
        EXPECT_EQ(TarnwickProcess::runOnce({QStringLiteral("tarnwick://media/hide")}), 0);
        ++reopened;
        EXPECT_TRUE(
            waitUntil([&] { return first.output().count("tarnwick://media/hide") == reopened; }, 10000))
            << first.output().toStdString();
    }
    ASSERT_TRUE(first.terminate(2000)) << "did not end within two seconds of SIGTERM";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

// An unknown option or link is refused by the launch itself, with one line
// and the usage, and never reaches the running instance; the link form the
// usage shows works.
TEST(AppLifecycleX11Test, UnknownOptionsAndLinksAreRefusedBeforeTheInstanceHearsOfThem) {
    seedSettings();
    TarnwickProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("Started Tarnwick", 10000)) << first.output().toStdString();
    const std::pair<QString, QString> refused[] = {
        {"--bogus-option", "tarnwick: unknown option '--bogus-option'"},
        {"tarnwick://bogus", "tarnwick: unknown link 'tarnwick://bogus'"},
    };
    for (const auto& [argument, line] : refused) {
        QString out;
        EXPECT_EQ(TarnwickProcess::runOnce({argument}, 5000, &out), 2) << out.toStdString();
        EXPECT_TRUE(out.startsWith(line + "\n")) << out.toStdString();
        EXPECT_TRUE(out.contains("Usage: tarnwick")) << out.toStdString();
    }
    EXPECT_EQ(TarnwickProcess::runOnce({"tarnwick:media/hide"}), 0);
    EXPECT_TRUE(first.waitForOutput("handleDeepLink \"tarnwick://media/hide\"")) << first.output().toStdString();
    EXPECT_FALSE(first.output().contains("bogus")) << first.output().toStdString();
    EXPECT_TRUE(ourWindows().empty()) << "an alert came up";
    ASSERT_TRUE(first.terminate(2000));
}

// SIGTERM while an alert of ours is up ("Nothing to pin" for a file given at
// start): an alert holds nothing up, so the program ends at once, as it would
// without it, and the signal is never lost.
TEST(AppLifecycleX11Test, ASignalWhileAnAlertIsUpQuitsAtOnce) {
    seedSettings();
    TarnwickProcess first;
    ASSERT_TRUE(first.start({QStringLiteral("missing.png")}));
    ASSERT_TRUE(waitUntil(anAlertOfOursIsActive, 10000)) << first.output().toStdString();
    first.sendTerminate();
    ASSERT_TRUE(first.waitForExit(5000)) << "the signal was lost\n" << first.output().toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(AppLifecycleX11Test, ALaunchTooLargeToPassOnSaysSoAndFails) {
    TarnwickProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("Started Tarnwick", 10000)) << first.output().toStdString();
    // Too long in all, and one file more than a launch passes on.
    QStringList longNames, oneTooMany;
    for (int i = 0; i < 1000; ++i) longNames << QStringLiteral("/tmp/") + QString(300, QLatin1Char('x'));
    for (int i = 0; i < InstanceMessage::kMaxEntries + 1; ++i) oneTooMany << QStringLiteral("/tmp/%1.png").arg(i);
    for (const QStringList& arguments : {longNames, oneTooMany}) {
        QString out;
        EXPECT_EQ(TarnwickProcess::runOnce(arguments, 10000, &out), 1);
        EXPECT_TRUE(out.contains("too many or too long")) << out.toStdString();
    }
    ASSERT_TRUE(first.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
