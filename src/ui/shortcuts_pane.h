#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>

#include <QWidget>

#include "core/hotkey_action.h"
#include "core/key_combo.h"

class QLabel;

namespace tolva {

class Dialogs;
class IDefaultsStore;
class SettingsStore;
class ShortcutRecorder;
class ShortcutRecorderNotifier;
class SettingsForm;
class ShortcutRecordingCoordinator;
class ToggleSwitch;

// The Shortcuts section: every global action by category with its recorder,
// the conflicts and refused combinations, the radial menu's switch, and
// "Restore Defaults". Bindings go into the settings record (whose change
// registers the shortcuts again); the radial switch is a user default. While
// a screen reader runs (it listens on Ctrl+Alt), a note says so above
// "Restore Defaults".
class ShortcutsPane final : public QWidget {
    Q_OBJECT
public:
    static const QString radialMenuEnabledKey;

    ShortcutsPane(SettingsStore& settings, ShortcutRecordingCoordinator& coordinator,
                  ShortcutRecorderNotifier* notifier, IDefaultsStore& defaults, Dialogs& dialogs,
                  std::function<bool()> screenReaderRunning = {}, QWidget* parent = nullptr);

    static const QString screenReaderNote;

    // Raw values of the actions whose binding shares its text with another's.
    static std::set<QString> conflictKeys(const SettingsStore& settings);
    static std::vector<HotkeyAction> actions(HotkeyAction::Category category);
    static QString categoryFooter(HotkeyAction::Category category);

    ShortcutRecorder* recorder(HotkeyAction action) const;
    QLabel* conflictLabel(HotkeyAction action) const;
    QLabel* unavailableLabel(HotkeyAction action) const;
    ToggleSwitch* radialSwitch() const { return radial_; }
    // The screen-reader section's group (hidden while none runs).
    QWidget* screenReaderSection() const { return screenReaderSection_; }
    QWidget* restoreSection() const { return restoreSection_; }
    void restoreDefaults();

private:
    struct Row {
        ShortcutRecorder* recorder;
        QLabel* conflict;
        QLabel* unavailable;
        QWidget* conflictLine;
        QWidget* unavailableLine;
    };
    QWidget* makeRow(HotkeyAction action);
    void refresh();
    void showEvent(QShowEvent* event) override;
    // Gives `action` the combination, asking first when another action has it.
    void assign(HotkeyAction action, const std::optional<KeyCombo>& combo);

    SettingsStore& settings_;
    ShortcutRecordingCoordinator& coordinator_;
    ShortcutRecorderNotifier* notifier_;
    IDefaultsStore& defaults_;
    Dialogs& dialogs_;
    std::function<bool()> screenReaderRunning_;
    SettingsForm* form_;
    ToggleSwitch* radial_;
    QWidget* screenReaderSection_;
    QWidget* restoreSection_;
    std::map<HotkeyAction::Value, Row> rows_;
};

}  // namespace tolva
