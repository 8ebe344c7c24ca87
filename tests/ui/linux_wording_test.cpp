// Every text a user reads speaks Linux: no key glyphs of another system
// (shortcuts read "Ctrl+Alt+S"), no places or gestures that do not exist on
// an X11 desktop with a mouse. The glyphs live only inside the stored key
// model. The walk covers the string tables, the menus as data and the texts
// of the settings and welcome windows' widgets.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "app/app_strings.h"
#include "app/main_menu_builder.h"
#include "app/status_menu_model.h"
#include "core/hotkey_action.h"
#include "fakes/fake_updater.h"
#include "support/launch_at_login.h"
#include "support/no_feed_updater.h"
#include "support/updater_preferences.h"
#include "ui/onboarding_view.h"
#include "ui/settings_section.h"
#include "ui/settings_view.h"
#include "common/i_settings_window_controller.h"
#include "ui/shortcut_recording_coordinator.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

// Words and signs that belong to another desktop or to a touch device.
const QList<QRegularExpression>& foreignWording() {
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const char* p : {"[\u2318\u2303\u2325\u21E7]", "menu bar", "System Settings", "System Preferences",
                              "\\bFinder\\b", "\\bMac\\b", "macOS", "bundled app", "\\bswipe", "\\bpinch",
                              "trackpad", "two-finger", "Screen Recording", "Accessibility (access|permission)",
                              "Window \u203A Zoom"})
            list << QRegularExpression(QString::fromUtf8(p), QRegularExpression::CaseInsensitiveOption);
        // The modifier names of another keyboard, as written there.
        for (const char* p : {"\\bOption[-+ ]key", "\\bOption-", "\\bCommand-", "Command key", "\\bMeta\\+"})
            list << QRegularExpression(QString::fromUtf8(p));
        // A typographic dash or minus sign where the key is the keyboard's
        // own minus, as the key's name reads ("Ctrl+-").
        list << QRegularExpression(QString::fromUtf8("(Ctrl|Alt|Shift|Super)\\+[\u2012\u2013\u2014\u2212]"));
        return list;
    }();
    return patterns;
}

// The foreign phrases in `texts`, each with the text it stands in.
QStringList foreignIn(const QStringList& texts) {
    QStringList found;
    for (const QString& t : texts)
        for (const QRegularExpression& rx : foreignWording())
            if (rx.match(t).hasMatch()) found << rx.pattern() + QStringLiteral(" in: ") + t;
    return found;
}

// What a widget tree shows or says to assistive technology.
QStringList textsOf(const QWidget* root) {
    QStringList texts;
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<QWidget*>()) widgets << w;
    for (const QWidget* w : widgets) {
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription() << w->whatsThis()
              << w->windowTitle();
        if (auto* l = qobject_cast<const QLabel*>(w)) texts << l->text();
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) texts << b->text();
        if (auto* e = qobject_cast<const QLineEdit*>(w)) texts << e->placeholderText() << e->text();
        if (auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        for (const QAction* a : w->actions()) texts << a->text() << a->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

void collect(const std::vector<StatusMenuItem>& items, QStringList& texts) {
    for (const StatusMenuItem& i : items) {
        texts << i.title << i.shortcutText;
        collect(i.children, texts);
    }
}

TEST(LinuxWordingTest, StringTablesAndMenusSpeakLinux) {
    QStringList texts;
    const auto shortcut = [](HotkeyAction a) {
        const auto& combos = HotkeyAction::defaultCombos();
        const auto it = combos.find(a);
        return it != combos.end() ? it->second.nativeText() : QStringLiteral("Ctrl+Alt+S");
    };
    texts << AppStrings::quickStart(shortcut) << AppStrings::knownLimitations()
          << AppStrings::shortcutsTakenIntro() << AppStrings::noTray(QStringLiteral("Ctrl+Alt+S"))
          << AppStrings::noTray(QString()) << AppStrings::recoveredAnnotations(2, QStringLiteral("Saved"))
          << AppStrings::scrollingScreenshotReady(3) << launchAtLoginNeedsInstallMessage();

    for (const MainMenu& menu : MainMenuBuilder::build()) {
        texts << menu.title;
        for (const MainMenuItem& item : menu.items) texts << item.title << item.key.toString(QKeySequence::NativeText);
    }

    StatusMenuSettings settings;
    settings.combo = [](HotkeyAction a) -> std::optional<KeyCombo> {
        const auto& combos = HotkeyAction::defaultCombos();
        const auto it = combos.find(a);
        return it != combos.end() ? std::optional<KeyCombo>(it->second) : std::nullopt;
    };
    settings.failedHotkeyCount = 2;
    StatusMenuState quiet;
    StatusMenuState busy{3, 1, true, true, true, true, true, true, true, true, true};
    for (const StatusMenuState& state : {quiet, busy}) {
        collect(StatusMenuModel::build(state, settings), texts);
        texts << StatusMenuModel::tooltip(state);
    }

    for (UpdateSource source :
         {UpdateSource::systemPackage, UpdateSource::sourceBuild, UpdateSource::gitCheckout}) {
        UiHarness h;
        texts << NoFeedUpdater(source, QStringLiteral("/src/tarnwick"), h.defaults, h.dialogs).howUpdatesArrive();
    }
    for (auto kind : PermissionsService::allKinds())
        texts << PermissionsService::title(kind) << PermissionsService::reason(kind);

    const QStringList found = foreignIn(texts);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(LinuxWordingTest, SettingsAndWelcomeWindowsSpeakLinux) {
    UiHarness h;
    FakeUpdater updater;
    UpdaterPreferences preferences(updater, h.defaults, false);
    ShortcutRecordingCoordinator coordinator;
    SettingsShellStub shell(preferences);
    SettingsView view(h.services(), coordinator, &shell);
    QStringList found;
    for (SettingsSection section : allSettingsSections()) {
        view.select(section);
        UiHarness::settle();
        found << foreignIn(textsOf(&view));
    }
    OnboardingView welcome(h.settings, h.permissions, [] {});
    for (int step = 0; step < 3; ++step) {
        welcome.setStep(step);
        found << foreignIn(textsOf(&welcome));
    }
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// The guard itself: each kind of foreign wording is caught.
TEST(LinuxWordingTest, TheGuardCatchesForeignWording) {
    for (const char* t : {"Press \u2303\u2325S", "unlock from the menu bar", "Open System Settings",
                          "Show in Finder", "or pinch on a trackpad", "swipe it away",
                          "needs Screen Recording", "Meta+Alt+Backspace"})
        EXPECT_FALSE(foreignIn({QString::fromUtf8(t)}).isEmpty()) << t;
    EXPECT_TRUE(foreignIn({QStringLiteral("Ctrl+Alt+S opens the Command Palette from the tray menu")}).isEmpty());
}

}  // namespace
}  // namespace tolva::test
