#pragma once

#include <functional>

#include <QObject>

#include "core/key_combo.h"
#include "platform/scheduler.h"

namespace tolva {

class IKeyboardState;

// Reports, once, that the user has let go of a held shortcut: through the
// key events that reach this program (the shortcut's key going up, or one of
// its modifiers), and by reading the server's keyboard every 0.03 s, which
// also sees keys released before it started or while another program had the
// keyboard. Auto-repeat never counts as a release: a key the server still
// holds down is not released.
class HoldReleaseMonitor final : public QObject {
    Q_OBJECT
public:
    static constexpr double kPollInterval = 0.03;
    // Before this only key events can end the hold.
    static constexpr double kGracePeriod = 0.12;

    HoldReleaseMonitor(KeyCombo combo, std::function<void()> onRelease, IKeyboardState& keyboard,
                       IScheduler& scheduler);
    ~HoldReleaseMonitor() override;

    void start();
    // Never reports; may be called any number of times.
    void stop();

    bool modifiersHeld(ModifierSet held) const { return held.contains(combo_.modifiers); }
    bool isFinished() const { return didFinish_; }

    // One key event as this program received it.
    void handleKey(bool press, std::uint32_t scanCode, bool autoRepeat, bool isModifierKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    void scheduleTick();
    void finish();

    KeyCombo combo_;
    std::function<void()> onRelease_;
    IKeyboardState& keyboard_;
    IScheduler& scheduler_;
    ScheduledTask tick_;
    bool running_ = false;
    bool didFinish_ = false;
    bool checkedInitialKeyState_ = false;
    bool keyStateIsReadable_ = false;
    double startedAt_ = 0;
};

}  // namespace tolva
