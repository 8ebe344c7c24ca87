#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/key_combo.h"
#include "ui/recorder_key_reader.h"

namespace tolva {

class ShortcutRecorderNotifier;
class ShortcutRecordingCoordinator;

// One recorder's recording: while it runs, the recorder's window holds the
// keyboard (so the desktop's own shortcuts do not fire), every key press in
// that window comes here, and the first acceptable combination ends the
// recording and goes to the callback. Announces each start and end through
// the notifier, strictly alternating. Main thread only.
class ShortcutRecorderModel final : public QObject {
    Q_OBJECT
public:
    using Commit = std::function<void(std::optional<KeyCombo>)>;

    // A key press as the recorder reads it.
    struct KeyPress {
        std::optional<std::uint32_t> macKeyCode;
        ModifierSet modifiers;
        // The Fn key was held (never the case on X11, which does not see it).
        bool function = false;
    };

    static constexpr const char* noWindowWarning = "Open this window to record a shortcut.";
    static constexpr const char* needsModifierWarning = "Include Ctrl, Alt, or Super.";
    static constexpr const char* fnWithKeyWarning = "Fn must be used by itself. Release Fn to set it.";
    static constexpr const char* releaseFnWarning = "Release Fn to set it as the shortcut.";
    static constexpr const char* fnAfterKeyWarning = "Fn must be used by itself. Press and release Fn.";

    explicit ShortcutRecorderModel(ShortcutRecorderNotifier* notifier, QObject* parent = nullptr);
    ~ShortcutRecorderModel() override;

    bool isRecording() const { return isRecording_; }
    const std::optional<QString>& warning() const { return warning_; }
    bool holdsKeyboard() const { return holdsKeyboard_; }

    void begin(ShortcutRecordingCoordinator* coordinator, Commit onCommit, QWidget* window);
    // Ends a running recording without a result and clears the warning.
    void finish();

    // The monitor's handling; true when the press is consumed.
    bool handle(const KeyPress& press);
    void handleFlags(bool functionHeld);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToHost(QObject* object) const;
    void setWarning(std::optional<QString> warning);
    void commit(std::optional<KeyCombo> combo);

    ShortcutRecorderNotifier* notifier_;
    bool isRecording_ = false;
    std::optional<QString> warning_;
    bool monitorInstalled_ = false;
    bool holdsKeyboard_ = false;
    Commit onCommit_;
    ShortcutRecordingCoordinator* coordinator_ = nullptr;
    QPointer<QWidget> hostWindow_;
    bool fnIsDown_ = false;
    bool fnKeyPressed_ = false;
    RecorderKeyReader keys_;
};

}  // namespace tolva
