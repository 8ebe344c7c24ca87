// x11-layouts: single
//
// The Shortcuts section of the real settings window while a screen reader
// runs: the desktop's switch is read from a private D-Bus session bus on
// which the test plays the accessibility bus launcher, and the orange note
// stands between the last category and "Restore Defaults". Without a screen
// reader the same window shows no note. Photograph:
// artefacts/settings-shortcuts-screen-reader.png.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>

#include "platform/linux/a11y_screen_reader_state.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_permission_probe.h"
#include "platform/x11/x11_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"
#include "support/shortcut_recorder_notifier.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_view.h"
#include "ui/settings_window_controller.h"
#include "ui/shortcut_recorder.h"
#include "ui/shortcuts_pane.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/waiting.h"

namespace tolva::test {
namespace {

// The accessibility bus launcher's answer to Properties.Get of
// org.a11y.Status.ScreenReaderEnabled.
class A11yLauncher final : public QDBusVirtualObject {
public:
    bool enabled = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get"))
            return false;
        const QVariantList args = message.arguments();
        if (args.value(0).toString() != QLatin1String("org.a11y.Status") ||
            args.value(1).toString() != QLatin1String("ScreenReaderEnabled")) {
            connection.send(
                message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(enabled))));
        return true;
    }
};

// A session bus of the test's own, with the launcher on it.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon_.waitForStarted(5000)) return;
        QElapsedTimer timer;
        timer.start();
        while (!daemon_.canReadLine() && timer.elapsed() < 5000) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-launcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-reader"));
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(2000);
        }
    }
    bool publish(A11yLauncher& launcher) {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("a11y-launcher"));
        return bus.isConnected() && bus.registerService(QStringLiteral("org.a11y.Bus")) &&
               bus.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &launcher);
    }
    // The name of the reader's own connection.
    QString reader() {
        QDBusConnection::connectToBus(address_, QStringLiteral("a11y-reader"));
        return QStringLiteral("a11y-reader");
    }
    bool ready() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

// The settings window over the real X11 services, as the program builds it,
// with the screen reader's switch read from the bus.
struct SettingsWindow {
    explicit SettingsWindow(A11yScreenReaderState& reader)
        : controller{SettingsWindowServices{settings, permissions, dialogs, focus, windowSystem, defaults,
                                            &notifier, nullptr, [&reader] { return reader.isRunning(); }}} {}
    QtScheduler scheduler;
    IniDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    X11WindowSystem windowSystem;
    X11PermissionProbe probe;
    QtAlertPresenter alerts{windowSystem};
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    PermissionsService permissions{probe, dialogs, PermissionsService::Relaunching{}};
    ShortcutRecorderNotifier notifier;
    SettingsWindowController controller;

    ShortcutsPane* openShortcuts() {
        controller.show();
        if (!controller.window() || !QTest::qWaitForWindowExposed(controller.window())) return nullptr;
        controller.view()->select(SettingsSection::shortcuts);
        return qobject_cast<ShortcutsPane*>(controller.view()->chrome().content());
    }
};

// Pixels of the orange family (red well above blue, green between) in a
// rectangle of the screen as the X server shows it.
int orangePixels(const QRect& global) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(global);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 170 && c.red() - c.blue() > 110 && c.green() > c.blue() + 30 &&
                c.green() < c.red() - 40)
                ++count;
        }
    return count;
}

QRect onScreen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

TEST(SettingsScreenReaderX11Test, TheShortcutsSectionSaysWhenAScreenReaderTakesCtrlAlt) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "screen reader on" : "screen reader off");
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.ready());
        A11yLauncher launcher;
        launcher.enabled = running;
        ASSERT_TRUE(bus.publish(launcher));
        A11yScreenReaderState reader(bus.reader());
        // The program reads the switch at its start, long before a window.
        ASSERT_TRUE(waitFor([&] { return reader.updates() >= 1; }, 5000));
        ASSERT_EQ(reader.isRunning(), running);

        SettingsWindow w(reader);
        ShortcutsPane* pane = w.openShortcuts();
        ASSERT_NE(pane, nullptr);
        QWidget* section = pane->screenReaderSection();
        auto* note = pane->findChild<QLabel*>("screenReaderNote");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(section->isVisibleTo(pane), running);
        if (!running) {
            EXPECT_FALSE(note->isVisible());
            continue;
        }
        pane->findChild<QScrollArea*>()->ensureWidgetVisible(pane->restoreSection());
        ASSERT_TRUE(waitFor([&] { return note->isVisible() && !note->visibleRegion().isEmpty(); }, 5000));
        EXPECT_EQ(
            note->text(),
            "A screen reader uses Ctrl+Alt. Consider choosing different combinations for these shortcuts.");
        // Between the last category and "Restore Defaults".
        QWidget* lastRecorder = pane->recorder(HotkeyAction::commandLauncher);
        EXPECT_GT(section->mapToGlobal(QPoint(0, 0)).y(), lastRecorder->mapToGlobal(QPoint(0, 0)).y());
        EXPECT_LT(section->mapToGlobal(QPoint(0, section->height())).y(),
                  pane->restoreSection()->mapToGlobal(QPoint(0, 0)).y());
        photographDesktop(QStringLiteral("settings-shortcuts-screen-reader.png"));
        // On screen in orange: the symbol and the text; nothing orange in
        // the restore section below it.
        EXPECT_GT(orangePixels(onScreen(section)), 40);
        EXPECT_LT(orangePixels(onScreen(pane->restoreSection())), 5);
    }
}

}  // namespace
}  // namespace tolva::test
