#pragma once

#include <functional>

#include "core/modifier_set.h"

namespace tolva {

// Input of every application, watched without grabbing anything: every
// program keeps its keys and clicks. Only the kind of each event and the
// shortcut modifiers are passed on; which key was pressed is never told.
class IGlobalInputMonitor {
public:
    enum class EventKind {
        // A mouse button other than the wheel went down.
        buttonDown,
        // The pointer moved (only while pointer motion is wanted).
        pointerMoved,
        // A key that is not a modifier went down (auto-repeat excluded).
        keyDown,
        // A modifier key went down or up; `modifiers` is the new state.
        modifiersChanged,
        // The scroll wheel turned.
        scroll,
    };
    struct Event {
        EventKind kind = EventKind::keyDown;
        // The shortcut modifiers held after the event (control, option = Alt,
        // shift, command = Super); lock keys never show.
        ModifierSet modifiers;
    };

    virtual ~IGlobalInputMonitor() = default;

    // Starts delivering events on the GUI thread; false when the display
    // cannot report them (the handler is then never called).
    virtual bool start(std::function<void(const Event&)> handler) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Pointer motion is reported only while asked for, so that an idle
    // program is not woken by every move of the mouse.
    virtual void setPointerMotionWanted(bool wanted) = 0;
    // Keys, buttons and the wheel are reported only while every modifier of
    // `gate` is held (all the time when it is empty, the default), so that
    // other programs' typing and clicking does not wake an idle program.
    // Modifier changes are reported when a modifier of `gate` is held before
    // or after them (all of them when `gate` is empty): Shift pressed alone
    // in another program does not wake the program either. A key or button
    // already down when the gate opens is reported then.
    virtual void setActivityGate(ModifierSet gate) = 0;
};

}  // namespace tolva
