#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "core/hotkey_action.h"
#include "core/key_combo.h"
#include "platform/fn_key_source.h"
#include "platform/global_hotkeys.h"
#include "platform/scheduler.h"

namespace tolva {

class ShortcutRecorderNotifier;

// Turns the user's shortcut bindings into system-wide shortcuts and hands
// every press to onAction, on the next turn of the event loop. A binding may
// instead be the Fn key held by itself for 0.24 s, watched through the Fn key
// source; that path is suspended while the shortcut recorder records.
// Lives on the GUI thread.
class HotkeyManager final : public QObject {
    Q_OBJECT
public:
    using Bindings = std::map<HotkeyAction, KeyCombo>;

    static constexpr double fnHoldDelay = 0.24;
    static constexpr double fnRepeatGuard = 0.3;

    // Installs the press handler and the recorder observers (a failed
    // installation is only logged). `recorder` may be null.
    HotkeyManager(IGlobalHotkeys& hotkeys, IFnKeySource& fnKeys, IScheduler& scheduler,
                  ShortcutRecorderNotifier* recorder, QObject* parent = nullptr);
    ~HotkeyManager() override;

    // Replaces every registered shortcut with the accepted bindings of the map;
    // failedActions() lists the others.
    void registerBindings(const Bindings& bindings);
    void unregisterAll();
    // unregisterAll(), then removes the press handler and the recorder observers.
    void invalidate();

    std::function<void(HotkeyAction)> onAction;

    // The actions whose binding failed in the last registration, in the order
    // of the failures.
    const std::vector<HotkeyAction>& failedActions() const { return failedActions_; }

    // For diagnostics and tests.
    std::optional<HotkeyAction> fnAction() const { return fnAction_; }
    bool isRecordingShortcut() const { return isRecordingShortcut_; }
    std::uint32_t nextId() const { return nextId_; }
    // The id of the hot key registered for an action by the last registration.
    std::optional<std::uint32_t> idFor(HotkeyAction action) const;
    // Whether the keys typed right after the action's shortcut wait for the
    // window it opens (see IGlobalHotkeys::Request::takesKeyboard).
    static bool takesKeyboard(HotkeyAction action);

private:
    void installHandler();
    void installRecorderObservers(ShortcutRecorderNotifier* recorder);
    void removeRecorderObservers();
    void dispatch(std::uint32_t id);

    void installFnMonitors();
    void removeFnMonitors();
    void handleFn(const FnKeyEvent& event);
    void scheduleFnDispatch();
    void cancelFnDispatch();
    void dispatchFn(HotkeyAction action);

    IGlobalHotkeys& hotkeys_;
    IFnKeySource& fnKeys_;
    IScheduler& scheduler_;

    bool handlerInstalled_ = false;
    std::map<std::uint32_t, HotkeyAction> actionById_;
    std::uint32_t nextId_ = 1;
    std::optional<HotkeyAction> fnAction_;
    ScheduledTask fnPendingTask_;
    bool fnDown_ = false;
    double lastFnDispatch_ = -std::numeric_limits<double>::infinity();
    bool isRecordingShortcut_ = false;
    std::vector<QMetaObject::Connection> recorderObservers_;
    std::vector<HotkeyAction> failedActions_;
};

}  // namespace tolva
