#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/hotkey_action.h"
#include "core/key_combo.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tolva {

class SettingsStore;
class ShortcutRecorderModel;
class ShortcutRecorderNotifier;
class ShortcutRecordingCoordinator;

// The control that binds a global shortcut to one action: a button showing
// the binding (click to record), a clear button, and the recorder's warning.
// It never writes the settings: the result goes to onCommit.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(HotkeyAction action, ShortcutRecordingCoordinator& coordinator,
                     ShortcutRecorderNotifier* notifier,
                     std::function<void(std::optional<KeyCombo>)> onCommit, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    void setCombo(const std::optional<KeyCombo>& combo);
    void setConflicting(bool conflicting);

    // The text the button shows.
    static QString bindingText(const std::optional<KeyCombo>& combo);
    // The action's binding as the user reads it wherever it is listed, with
    // " (unavailable)" when the last registration could not take it (another
    // program holds the combination).
    static QString bindingText(const SettingsStore& settings, HotkeyAction action);

    ShortcutRecorderModel& model() { return *model_; }
    QPushButton* recordButton() const { return button_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* warningLabel() const { return warning_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void toggleRecording();

    HotkeyAction action_;
    ShortcutRecordingCoordinator& coordinator_;
    std::function<void(std::optional<KeyCombo>)> onCommit_;
    ShortcutRecorderModel* model_;
    std::optional<KeyCombo> combo_;
    bool conflicting_ = false;
    QPushButton* button_;
    QToolButton* clear_;
    QLabel* warning_;
};

}  // namespace tolva
