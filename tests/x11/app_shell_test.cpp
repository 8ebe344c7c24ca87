// x11-layouts: single
//
// The real program in a session with a tray: its icon docks, its default
// shortcuts hold their keys, SIGTERM saves the settings, the welcome flow
// holds back the start-up reports, a saved shortcut no keyboard can press is
// refused as the settings load, and a link opened through the desktop's
// handler reaches the running instance.
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <nlohmann/json.hpp>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/x11/x11_keyboard_map.h"
#include "support/settings_store.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/title_bar.h"
#include "x11/support/tray_host.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QString kFolderKey = QStringLiteral("Tarnwick.recoveredAnnotationsFolder");
const QString kCountKey = QStringLiteral("Tarnwick.recoveredAnnotationsCount");

class X {
public:
    X() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
    ~X() { xcb_disconnect(c_); }

    QByteArray wmClass(xcb_window_t w) {
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        QByteArray value = r ? QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                                          xcb_get_property_value_length(r))
                             : QByteArray();
        std::free(r);
        return value;
    }

    // A viewable window of ours inside a window of the tray host.
    bool ourWindowInTray() { return search(root_, false); }

    xcb_window_t windowWithClass(const QByteArray& cls) { return find(root_, cls); }

    // The X error of grabbing this combination on the root (0: grabbed).
    int grab(const KeyCombo& combo) {
        const X11KeyboardMap map = X11KeyboardMap::load(c_);
        const auto kc = map.keycode(combo.keyCode);
        const auto mods = map.modifierMask(combo.modifiers);
        if (!kc || !mods) return -1;
        xcb_generic_error_t* e = xcb_request_check(
            c_, xcb_grab_key_checked(c_, 0, root_, *mods, *kc, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = e ? e->error_code : 0;
        std::free(e);
        if (code == 0) xcb_ungrab_key(c_, *kc, root_, *mods);
        xcb_flush(c_);
        return code;
    }

private:
    bool search(xcb_window_t w, bool insideTray) {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        if (!tree) return false;
        bool found = false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const QByteArray cls = wmClass(children[i]);
            if (insideTray && cls.contains("tarnwick") && viewable(children[i]))
                found = true;
            else
                found = search(children[i], insideTray || cls.contains("trayer"));
        }
        std::free(tree);
        return found;
    }
    xcb_window_t find(xcb_window_t w, const QByteArray& cls) {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        if (!tree) return 0;
        xcb_window_t result = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !result; ++i) {
            if (wmClass(children[i]).contains(cls)) result = children[i];
            else result = find(children[i], cls);
        }
        std::free(tree);
        return result;
    }
    bool viewable(xcb_window_t w) {
        auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return v;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
};

TEST(AppShellX11Test, DocksInTheTrayHoldsItsShortcutsAndSavesOnSigterm) {
    TrayHost host;
    ASSERT_TRUE(host.started());
    X x;
    ASSERT_TRUE(waitFor([&] { return x.windowWithClass("trayer") != 0; })) << "no tray host";
    seedSettings();
    const QString settingsFile = IniDefaultsStore::standardPath();
    const QDateTime seeded = QFileInfo(settingsFile).lastModified();

    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();

    EXPECT_TRUE(waitFor([&] { return x.ourWindowInTray(); })) << "the tray icon never docked";

    // Another program can no longer take the default snip shortcut.
    const KeyCombo snip = HotkeyAction::defaultCombos().at(HotkeyAction::snip);
    EXPECT_EQ(x.grab(snip), XCB_ACCESS) << "the snip shortcut is not held";

    QThread::msleep(20);
    ASSERT_TRUE(app.terminate(1000)) << "did not end within a second of SIGTERM";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_GT(QFileInfo(settingsFile).lastModified(), seeded) << "the settings were not written at the end";
    EXPECT_TRUE(IniDefaultsStore().value(SettingsStore::settingsKey).isValid());
    EXPECT_EQ(x.grab(snip), 0) << "the shortcut was not given back";
}

TEST(AppShellX11Test, WelcomeFlowHoldsBackTheStartupReports) {
    QTemporaryDir recovered;
    for (const bool onboardingDone : {false, true}) {
        SCOPED_TRACE(onboardingDone);
        seedSettings([&](AppSettings& s) { s.hasCompletedOnboarding = onboardingDone; });
        {
            IniDefaultsStore store;
            store.setValue(kFolderKey, recovered.path());
            store.setValue(kCountKey, 2);
        }
        TarnwickProcess app;
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();
        EXPECT_EQ(app.output().contains("showOnboarding"), !onboardingDone) << app.output().toStdString();
        ASSERT_TRUE(app.terminate(1000));
        // The announcement consumes the two values; before the welcome
        // flow is done they wait for a later start.
        EXPECT_EQ(IniDefaultsStore().value(kFolderKey).isValid(), !onboardingDone);
    }
}

// A saved calendar shortcut of key code 4294967295 with every modifier bit
// names no key: it is refused as the settings load and said to be invalid,
// never blamed on another program; the calendar takes its default, which
// opens it, and the notepad keeps the shortcut the user gave it.
TEST(AppShellX11Test, ASavedShortcutNoKeyboardCanPressIsRefusedAtLoadAndTheRestKept) {
    seedSettings([](AppSettings& s) { s.setCombo(KeyCombo(16, ModifierSet(3)), HotkeyAction::notes); });
    nlohmann::json doc =
        nlohmann::json::parse(IniDefaultsStore().value(SettingsStore::settingsKey).toByteArray());
    doc["hotkeys"]["calendar"] = {{"keyCode", 4294967295u}, {"modifiers", 4294967295u}};
    const QByteArray stored = QByteArray::fromStdString(doc.dump());
    IniDefaultsStore().setValue(SettingsStore::settingsKey, stored);

    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();
    const QString title = QStringLiteral("Some saved shortcuts are invalid");
    QString alert;
    EXPECT_TRUE(waitFor([&] { return !(alert = visibleWindow(title)).isEmpty(); }))
        << app.output().toStdString();
    EXPECT_FALSE(app.output().contains("Could not register")) << app.output().toStdString();
    std::string why;
    EXPECT_TRUE(alert.isEmpty() || showsTitleWhole(alert.toUInt(), title, &why)) << why;

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+y"}));
    EXPECT_TRUE(waitFor([] { return !visibleWindow(QStringLiteral("Notes")).isEmpty(); })) << "Ctrl+Alt+Y";
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+c"}));
    EXPECT_TRUE(waitFor([] { return !visibleWindow(QStringLiteral("Mini Calendar")).isEmpty(); }))
        << "Ctrl+Alt+C";

    // Read back as the next start reads it: the refusal is kept, the bytes
    // it replaced are kept aside.
    const auto now =
        AppSettings::decodeSalvaging(IniDefaultsStore().value(SettingsStore::settingsKey).toByteArray());
    ASSERT_TRUE(now);
    EXPECT_EQ(now->combo(HotkeyAction::calendar), HotkeyAction::defaultCombos().at(HotkeyAction::calendar));
    EXPECT_EQ(now->combo(HotkeyAction::notes), KeyCombo(16, ModifierSet(3)));
    EXPECT_EQ(IniDefaultsStore().value(SettingsStore::unreadableKey).toByteArray(), stored);
    ASSERT_TRUE(app.terminate(2000));
}

TEST(AppShellX11Test, DesktopHandlerHandsTheLinkToTheRunningInstance) {
    // The install step of ./scripts/run.sh puts the entries in place; the
    // desktop's handler then starts the installed copy by its full path.
    QTemporaryDir prefixDir;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(qEnvironmentVariable("TOLVA_SOURCE_DIR") + "/scripts/install.sh",
                  {"--no-build", "--build-dir", qEnvironmentVariable("TOLVA_BUILD_DIR"), "--prefix",
                   prefixDir.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    QTemporaryDir data;
    const QString applications = prefixDir.filePath("share/applications");
    ASSERT_TRUE(QFileInfo(applications + "/tarnwick.desktop").isFile());

    seedSettings();
    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", prefixDir.filePath("share"));
    env.insert("XDG_DATA_DIRS", prefixDir.filePath("share"));
    // No desktop session: xdg-open takes the generic route through the
    // MIME database.
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("DESKTOP_SESSION");
    env.insert("XDG_CONFIG_HOME", data.filePath("config"));
    QProcess mime;
    mime.setProcessEnvironment(env);
    mime.start("xdg-mime", {"default", "tarnwick.desktop", "x-scheme-handler/tarnwick"});
    ASSERT_TRUE(mime.waitForFinished(10000));
    ASSERT_EQ(mime.exitCode(), 0) << mime.readAllStandardError().toStdString();

    QProcess open;
    open.setProcessEnvironment(env);
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start("xdg-open", {"tarnwick://notes"});
    ASSERT_TRUE(open.waitForFinished(15000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAll().toStdString();
    EXPECT_TRUE(app.waitForOutput("handleDeepLink \"tarnwick://notes\"", 10000)) << app.output().toStdString();
    ASSERT_TRUE(app.terminate(1000));
}

}  // namespace
}  // namespace tolva::test
