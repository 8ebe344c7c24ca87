// x11-layouts: single
//
// The settings window of the real shell on a real X server: recording a
// shortcut with real key presses takes the keyboard and gives up the global
// grabs meanwhile, the new binding is grabbed (and the old one released) as
// soon as the recording ends, a combination another program holds is shown
// as refused, and the new shortcut works at once from another program's
// window. Photographs go to artefacts/settings-*.png.
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/app_environment.h"
#include "app/hotkey_manager.h"
#include "app/x11_platform_services.h"
#include "support/hud.h"
#include "support/settings_store.h"
#include "ui/onboarding_opener.h"
#include "ui/onboarding_view.h"
#include "ui/onboarding_window_controller.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_view.h"
#include "ui/settings_window_controller.h"
#include "ui/shortcut_recorder.h"
#include "ui/shortcut_recorder_model.h"
#include "ui/shortcuts_pane.h"
#include "x11/support/alert_windows.h"
#include "x11/support/foreign_window.h"
#include "x11/support/other_key_client.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

constexpr ModifierSet kCtrlAlt = ModifierSet::control | ModifierSet::option;
constexpr std::uint32_t kN = 45, kY = 16, kJ = 38, kS = 1;

// Another program trying Ctrl+Alt+key: the X error of the grab (0: grabbed),
// released again unless `keep`.
int grabCtrlAlt(OtherKeyClient& other, std::uint32_t macKey, bool keep = false) {
    const auto mods = other.keyboard().modifierMask(kCtrlAlt);
    if (!mods) return -1;
    const int code = other.grab(macKey, *mods);
    if (code == 0 && !keep) other.ungrab(macKey, *mods);
    return code;
}

// The only features: the two windows.
class WindowsOnly final : public IFeatureFactory {
public:
    std::unique_ptr<ISettingsWindowController> makeSettingsWindow(const ShellServices& s) override {
        return std::make_unique<SettingsWindowController>(services(s));
    }
    std::unique_ptr<IOnboardingController> makeOnboarding(const ShellServices& s) override {
        return std::make_unique<OnboardingOpener>(services(s));
    }

private:
    static SettingsWindowServices services(const ShellServices& s) {
        return {s.settings,     s.permissions, s.dialogs,           s.focus,
                s.windowSystem, s.defaults,    &s.recorderNotifier, nullptr};
    }
};

// The shell on the program's own platform, with only the two windows.
struct Shell : X11PlatformServices {
    WindowsOnly factory;
    AppPlatform platform{scheduler,
                         defaults,
                         windowSystem,
                         permissionProbe,
                         alerts,
                         globalHotkeys,
                         fnKeys,
                         HUD::shared(),
                         [] {},
                         [] { return false; },
                         QCoreApplication::applicationFilePath(),
                         clipboard,
                         keyDownMonitor,
                         loginItem,
                         displays,
                         nullptr,
                         [] { return QPointF(QCursor::pos()); },
                         [](const QUrl&) { return false; },
                         nullptr,
                         nullptr};
    std::unique_ptr<AppEnvironment> env;

    Shell() {
        AppSettings s = AppSettings::defaults();
        s.hasCompletedOnboarding = true;
        defaults.setValue(SettingsStore::settingsKey, QByteArray::fromStdString(s.toJson()->dump()));
        env = std::make_unique<AppEnvironment>(platform, factory);
    }
    ~Shell() {
        env->shutdown();
        env.reset();
        // As the program does: the toast goes before the application.
        HUD::releaseShared();
    }
    SettingsWindowController& settingsWindow() {
        return *dynamic_cast<SettingsWindowController*>(env->features().settingsWindow.get());
    }
};

// Clicks the middle of a widget with the real pointer, brought in from the
// corner of the screen: a test before may have left the pointer resting just
// there, over a window that has gone since, and a press without any motion
// over the new window under it went unseen.
bool click(QWidget* widget) {
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool(args({"mousemove", "--sync", 0, 0})) &&
           xdotool(args({"mousemove", "--sync", centre.x(), centre.y()})) && xdotool(args({"click", "1"}));
}

ShortcutsPane* openShortcuts(Shell& shell) {
    shell.env->showSettings();
    SettingsWindowController& c = shell.settingsWindow();
    if (!c.window() || !QTest::qWaitForWindowExposed(c.window())) return nullptr;
    c.view()->select(SettingsSection::shortcuts);
    return qobject_cast<ShortcutsPane*>(c.view()->chrome().content());
}

bool record(ShortcutsPane& pane, HotkeyAction action) {
    ShortcutRecorder* r = pane.recorder(action);
    pane.findChild<QScrollArea*>()->ensureWidgetVisible(r);
    QCoreApplication::processEvents();
    return click(r->recordButton()) && waitUntil([&] { return r->model().isRecording(); });
}

TEST(SettingsShortcutsX11Test, RecordingPausesTheGrabsAndTheNewShortcutWorksAtOnce) {
    Shell shell;
    shell.env->start();
    OtherKeyClient other;
    ASSERT_EQ(grabCtrlAlt(other, kS), XCB_ACCESS) << "the snip shortcut is held after start";
    ShortcutsPane* pane = openShortcuts(shell);
    ASSERT_NE(pane, nullptr);
    photographDesktop("settings-shortcuts.png");

    ASSERT_TRUE(record(*pane, HotkeyAction::notes));
    ShortcutRecorder* notes = pane->recorder(HotkeyAction::notes);
    EXPECT_TRUE(notes->model().holdsKeyboard()) << "the recorder holds the keyboard";
    EXPECT_EQ(notes->recordButton()->text(), "Press keys…");
    EXPECT_EQ(grabCtrlAlt(other, kS), 0) << "the global grabs are given up while recording";
    photographDesktop("settings-recording.png");

    // A key without Ctrl, Alt or Super keeps the recording going.
    ASSERT_TRUE(xdotool(args({"key", "y"})));
    ASSERT_TRUE(waitUntil([&] { return notes->model().warning().has_value(); }));
    EXPECT_EQ(notes->warningLabel()->text(), "Include Ctrl, Alt, or Super.");

    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+y"})));
    ASSERT_TRUE(waitUntil([&] {
        return shell.env->settings().settings().combo(HotkeyAction::notes) == KeyCombo(kY, kCtrlAlt);
    }));
    EXPECT_FALSE(notes->model().isRecording());
    EXPECT_FALSE(notes->model().holdsKeyboard());
    EXPECT_EQ(notes->recordButton()->text(), "Ctrl+Alt+Y");
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(grabCtrlAlt(other, kN), 0) << "the old combination is free for other programs";
    EXPECT_EQ(grabCtrlAlt(other, kY), XCB_ACCESS) << "the new combination is held";
    EXPECT_EQ(grabCtrlAlt(other, kS), XCB_ACCESS) << "the other shortcuts are held again";

    // The new shortcut works at once from another program's window.
    std::vector<HotkeyAction> pressed;
    auto original = shell.env->hotkeys().onAction;
    shell.env->hotkeys().onAction = [&](HotkeyAction a) { pressed.push_back(a); };
    auto foreign = ForeignWindow::spawn("Editor");
    ASSERT_NE(foreign, nullptr);
    ASSERT_TRUE(activateWithXdotool(foreign->window()));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+y"})));
    EXPECT_TRUE(waitUntil([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, (std::vector<HotkeyAction>{HotkeyAction::notes}));
    shell.env->hotkeys().onAction = original;
}

TEST(SettingsShortcutsX11Test, ACombinationAnotherProgramHoldsIsShownAsRefused) {
    Shell shell;
    shell.env->start();
    OtherKeyClient other;
    ASSERT_EQ(grabCtrlAlt(other, kJ, /*keep=*/true), 0);
    ShortcutsPane* pane = openShortcuts(shell);
    ASSERT_NE(pane, nullptr);
    // The shell reports the refused combination once in an alert; the user
    // reads it and presses Return.
    QStringList alerts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = openAlert();
        if (!modal || !modal->isVisible() || alerts.size() > 0) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) alerts << box->text();
        activateWithXdotool(std::uint32_t(modal->winId()));
        xdotool(args({"key", "Return"}));
    });
    answer.start(50);
    ASSERT_TRUE(record(*pane, HotkeyAction::calendar));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+j"})));
    ASSERT_TRUE(waitUntil([&] {
        return shell.env->settings().settings().combo(HotkeyAction::calendar) == KeyCombo(kJ, kCtrlAlt);
    }));
    ASSERT_TRUE(
        waitUntil([&] { return shell.env->settings().failedHotkeyActions().count("calendar") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !alerts.isEmpty() && !openAlert(); }));
    EXPECT_EQ(alerts, QStringList{"Some shortcuts could not be registered"});
    EXPECT_TRUE(pane->unavailableLabel(HotkeyAction::calendar)->isVisible());
    EXPECT_FALSE(pane->unavailableLabel(HotkeyAction::notes)->isVisible());
    pane->findChild<QScrollArea*>()->ensureWidgetVisible(pane->unavailableLabel(HotkeyAction::calendar));
    photographDesktop("settings-refused.png");
}

TEST(SettingsShortcutsX11Test, TheTourOpenedAgainWhileVisibleComesForward) {
    Shell shell;
    shell.env->start();
    shell.env->showOnboarding();
    auto& opener = *dynamic_cast<OnboardingOpener*>(shell.env->features().onboarding.get());
    OnboardingWindowController* tour = opener.current();
    ASSERT_NE(tour, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tour->window()));
    tour->view()->setStep(1);
    auto foreign = ForeignWindow::spawn("Editor");
    ASSERT_NE(foreign, nullptr);
    ASSERT_TRUE(activateWithXdotool(foreign->window()));
    shell.env->showOnboarding();
    EXPECT_EQ(opener.current(), tour) << "the same window";
    EXPECT_EQ(tour->view()->step(), 1) << "at the same step";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == std::uint32_t(tour->window()->winId()); }))
        << "brought forward";
}

}  // namespace
}  // namespace tolva::test
