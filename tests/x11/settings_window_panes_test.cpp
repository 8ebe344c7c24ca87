// x11-layouts: side
// The settings panes on a real X server. The zone editor end to end: a zone
// edited in the real settings window with the real pointer and keyboard is
// saved to the user's settings file, and the real program started afterwards
// places a foreign window into exactly that zone when the placement shortcut
// is held and released toward it. And photographs of every section in a
// light and a dark palette: build/test/artefacts/settings-pane-*.png.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QPalette>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_permission_probe.h"
#include "platform/x11/x11_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"
#include "support/shortcut_recorder_notifier.h"
#include "ui/placement_grid_editor.h"
#include "ui/placement_zone_card.h"
#include "ui/placement_zone_editor.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_sidebar.h"
#include "ui/settings_view.h"
#include "ui/settings_window_controller.h"
#include "ui/windows_pane.h"
#include "x11/support/foreign_window.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/window_frames.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The settings window over the real X11 services, as the program builds it.
struct SettingsWindow {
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
    SettingsWindowController controller{SettingsWindowServices{settings, permissions, dialogs, focus,
                                                               windowSystem, defaults, &notifier, nullptr}};
};

bool clickAt(const QPoint& global) {
    return xdotool(args({"mousemove", "--sync", global.x(), global.y()})) && xdotool(args({"click", "1"}));
}

// Scrolls the pane so that `w` is in view.
void reveal(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(w);
            break;
        }
    }
    QCoreApplication::processEvents();
}

bool click(QWidget* w) {
    reveal(w);
    return clickAt(w->mapToGlobal(w->rect().center()));
}

// Clicks a slider's handle, which moves nothing and gives it the keyboard.
bool clickHandle(QSlider* slider) {
    reveal(slider);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    return clickAt(slider->mapToGlobal(handle.center())) && waitUntil([&] { return slider->hasFocus(); });
}

// Clicks a slider's handle, then presses `key` `times` times.
bool press(QSlider* slider, const char* key, int times) {
    return clickHandle(slider) && xdotool(args({"key", "--repeat", times, "--delay", 20, key}));
}

// Shows the settings window and waits until it is active; the user then
// picks Windows in the sidebar, then the card of `slot`. `pane` is the
// Windows pane once that card is selected.
void openZone(SettingsWindow& w, PlacementSlot slot, WindowsPane*& pane) {
    w.controller.show();
    QMainWindow* window = w.controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(click(w.controller.view()->sidebar().button(SettingsSection::windows)));
    ASSERT_TRUE(waitUntil([&] {
        return (pane = qobject_cast<WindowsPane*>(w.controller.view()->chrome().content())) != nullptr;
    }));
    QTest::qWait(0);
    ASSERT_TRUE(click(pane->grid()->card(slot)->face()));
    ASSERT_TRUE(waitUntil([&] { return pane->selectedSlot() == slot; }));
}

TEST(SettingsZonesX11Test, AZoneEditedInSettingsIsWhereTheRealProgramPlacesAWindow) {
    {
        FakeScheduler clock;
        IniDefaultsStore defaults;
        SettingsStore store(defaults, clock);
        AppSettings s = store.settings();
        s.hasCompletedOnboarding = true;
        store.setSettings(s);
        store.write();
    }
    PlacementRect edited;
    {
        SettingsWindow w;
        WindowsPane* pane = nullptr;
        ASSERT_NO_FATAL_FAILURE(openZone(w, PlacementSlot::right, pane));
        PlacementZoneEditor& editor = *pane->editor();
        // The lower-right part, 30 % wide: width 50 → 30, height 100 → 50,
        // then 50 % from the top (which the full height had held at 0).
        ASSERT_TRUE(press(editor.slider(PlacementZoneEditor::width), "Page_Down", 4));
        ASSERT_TRUE(press(editor.slider(PlacementZoneEditor::height), "Page_Down", 10));
        ASSERT_TRUE(press(editor.slider(PlacementZoneEditor::fromTop), "Page_Up", 10));
        ASSERT_TRUE(waitUntil([&] {
            const auto z = w.settings.settings().placement.zone(PlacementSlot::right);
            return z && z->rect == PlacementRect{0.5, 0.5, 0.3, 0.5};
        })) << qPrintable(QString::fromStdString(w.settings.settings().toJson()->dump()));
        edited = w.settings.settings().placement.zone(PlacementSlot::right)->rect;
        QCoreApplication::processEvents();
        photographDesktop("settings-zones-edited.png");
        // Saved after the store's short delay, as the user closes the window.
        ASSERT_TRUE(waitUntil([&] { return !w.settings.isSavePending(); }, 3000));
        w.controller.window()->close();
    }
    // Another reader of the file sees the zone as edited.
    {
        FakeScheduler clock;
        IniDefaultsStore defaults;
        SettingsStore store(defaults, clock);
        ASSERT_EQ(store.settings().placement.zone(PlacementSlot::right)->rect, edited);
        ASSERT_EQ(store.settings().placement.zone(PlacementSlot::left)->rect,
                  PlacementPreferences().zone(PlacementSlot::left)->rect);
    }

    TarnwickProcess program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000))
        << program.output().toStdString();
    auto window =
        ForeignWindow::spawn(QStringLiteral("Placed into the edited zone"), QRect(250, 200, 400, 300));
    ASSERT_NE(window, nullptr);
    QtDisplayList displays;
    const DisplayGeometry primary = displays.displays().front();
    ASSERT_TRUE(activateWithXdotool(window->window()));
    ASSERT_TRUE(waitUntil([&] {
        const auto f = managedFrame(window->window(), displays);
        return activeWindow() == window->window() && f && f->height() > 300;
    }));
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+x")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel shown"), 5000))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool(args({"mousemove", 1000, 450})));
    ASSERT_TRUE(xdotool(args({"mousemove", 1100, 450})));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+x")}));
    const Rect expected = edited.frame(primary.visibleFrame);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto f = managedFrame(window->window(), displays);
            return f && framesWithin(*f, expected, 1);
        },
        5000))
        << program.output().toStdString();
    photographDesktop("settings-zones-placed.png");
}

// The wheel over a slider scrolls the pane and leaves the setting alone; the
// slider takes the wheel only once it has the keyboard (clicked).
TEST(SettingsZonesX11Test, TheWheelOverASliderScrollsThePane) {
    SettingsWindow w;
    {
        AppSettings s = w.settings.settings();
        s.hasCompletedOnboarding = true;
        w.settings.setSettings(s);
    }
    ASSERT_EQ(w.settings.settings().placement.zone(PlacementSlot::top)->rect.width, 1.0);
    WindowsPane* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(openZone(w, PlacementSlot::top, pane));
    QSlider* width = pane->editor()->slider(PlacementZoneEditor::width);
    ASSERT_EQ(width->value(), 100);
    reveal(width);
    QScrollArea* area = nullptr;
    for (QWidget* p = width->parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea*>(p);
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane must scroll for this test";
    // Room to scroll either way from here: up (button 4) unless at the top.
    const bool up = bar->value() > 0;
    const int before = bar->value();
    ASSERT_FALSE(width->hasFocus());
    const QPoint over = width->mapToGlobal(width->rect().center());
    ASSERT_TRUE(xdotool(args({"mousemove", "--sync", over.x(), over.y()})));
    ASSERT_TRUE(xdotool(args({"click", up ? "4" : "5"})));
    ASSERT_TRUE(waitUntil([&] { return bar->value() != before; })) << "the pane did not scroll";
    EXPECT_EQ(up, bar->value() < before);
    EXPECT_EQ(width->value(), 100);
    EXPECT_FALSE(width->hasFocus()) << "the wheel alone gives no focus";
    EXPECT_FALSE(w.settings.isSavePending());
    EXPECT_EQ(w.settings.settings().placement.zone(PlacementSlot::top)->rect.width, 1.0);

    // Clicked, the slider has the keyboard and takes the wheel.
    ASSERT_TRUE(clickHandle(width));
    EXPECT_EQ(width->value(), 100);
    const int scrolled = bar->value();
    ASSERT_TRUE(xdotool(args({"click", "5"})));
    ASSERT_TRUE(waitUntil([&] { return width->value() < 100; })) << "the focused slider ignored the wheel";
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(waitUntil(
        [&] { return w.settings.settings().placement.zone(PlacementSlot::top)->rect.width < 1.0; }));
}

// The window let go after it stayed hidden (the release delay driven by a
// fake clock) comes back as the user left it: the Windows section, the card
// chosen there with the real pointer, and the pane scrolled as far as the
// real wheel took it.
TEST(SettingsZonesX11Test, TheReleasedWindowComesBackOnTheChosenCardScrolledAsLeft) {
    SettingsWindow w;
    FakeScheduler clock;
    w.controller.releaseWhileHidden(clock);
    WindowsPane* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(openZone(w, PlacementSlot::bottomRight, pane));
    auto* area = w.controller.view()->chrome().content()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane must scroll for this test";
    // The wheel over the pane's text, down from the top.
    bar->setValue(0);
    const QPoint over = pane->gapText()->mapToGlobal(pane->gapText()->rect().center());
    ASSERT_TRUE(xdotool(args({"mousemove", "--sync", over.x(), over.y()})));
    ASSERT_TRUE(xdotool(args({"click", "5"})));
    ASSERT_TRUE(waitUntil([&] { return bar->value() > 0; })) << "the pane did not scroll";
    QTest::qWait(100);
    const int scrolled = bar->value();
    ASSERT_LT(scrolled, bar->maximum()) << "scrolled to the end: the end would be found anyway";

    QProcess::execute(QStringLiteral("wmctrl"), {"-F", "-c", QStringLiteral("Tarnwick Settings")});
    ASSERT_TRUE(waitUntil([&] { return !w.controller.isWindowVisible(); }));
    clock.advance(SettingsWindowController::kReleaseHiddenSeconds + 1);
    ASSERT_EQ(w.controller.window(), nullptr) << "the hidden window was not let go";

    w.controller.show();
    QMainWindow* window = w.controller.window();
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(w.controller.view()->selection(), SettingsSection::windows);
    pane = qobject_cast<WindowsPane*>(w.controller.view()->chrome().content());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->selectedSlot(), PlacementSlot::bottomRight);
    QScrollBar* again =
        w.controller.view()->chrome().content()->findChild<QScrollArea*>()->verticalScrollBar();
    EXPECT_TRUE(waitUntil([&] { return again->value() == scrolled; }))
        << "at " << again->value() << ", was at " << scrolled;
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1f, 0x1f, 0x22), text(0xec, 0xec, 0xee);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, QColor(0x35, 0x35, 0x39));
        p.setColor(g, QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
        p.setColor(g, QPalette::Mid, QColor(0x50, 0x50, 0x55));
        p.setColor(g, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        p.setColor(g, QPalette::Light, QColor(0x60, 0x60, 0x66));
        p.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? text.darker(180) : text);
        p.setColor(g, QPalette::Text, g == QPalette::Disabled ? text.darker(180) : text);
        p.setColor(g, QPalette::ButtonText, g == QPalette::Disabled ? text.darker(180) : text);
        p.setColor(g, QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
        p.setColor(g, QPalette::ToolTipBase, base);
        p.setColor(g, QPalette::ToolTipText, text);
    }
    return p;
}

TEST(SettingsPanesX11Test, EverySectionPhotographedLightAndDark) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette light = QApplication::style()->standardPalette();
    const std::pair<QString, QPalette> themes[] = {{QStringLiteral("light"), light},
                                                   {QStringLiteral("dark"), darkPalette()}};
    for (const auto& [theme, palette] : themes) {
        QApplication::setPalette(palette);
        SettingsWindow w;
        AppSettings s = w.settings.settings();
        s.capture.presets = {
            CapturePreset{QUuid::createUuid(), "Chart of the week", CaptureRegion{1, Rect(0, 0, 640.4, 360)}},
            CapturePreset{QUuid::createUuid(), "Inbox corner", CaptureRegion{1, Rect(0, 0, 320, 200)}}};
        s.media.lastURL = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
        w.settings.setSettings(s);
        w.controller.show();
        QMainWindow* window = w.controller.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        for (SettingsSection section : allSettingsSections()) {
            w.controller.view()->select(section);
            QTest::qWait(50);
            const QString name =
                QStringLiteral("settings-pane-%1-%2.png").arg(settingsSectionRawValue(section), theme);
            ASSERT_TRUE(window->grab().save(artefactPath(name))) << name.toStdString();
            // The part below the fold of the long panes too.
            if (auto* scroll = w.controller.view()->chrome().content()->findChild<QScrollArea*>()) {
                if (scroll->verticalScrollBar()->maximum() > 0) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    QTest::qWait(50);
                    ASSERT_TRUE(
                        window->grab().save(artefactPath(QStringLiteral("settings-pane-%1-%2-end.png")
                                                             .arg(settingsSectionRawValue(section), theme))));
                }
            }
        }
        window->close();
    }
    QApplication::setPalette(light);
}

}  // namespace
}  // namespace tolva::test
