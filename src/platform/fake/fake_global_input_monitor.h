/*
 * Forwards hand-sent input to a stored handler, whose presence alone marks the monitor as running.
 */
#pragma once

#include "platform/global_input_monitor.h"

namespace tolva {

// Input the test sends by hand.
class FakeGlobalInputMonitor final : public IGlobalInputMonitor {
public:
    bool available = true;
    bool motionWanted = false;
    int starts = 0;

    bool start(std::function<void(const Event&)> handler) override {
        // Failed starts count too, and leave any earlier handler in place.
        ++starts;
        if (!available) return false;
        handler_ = std::move(handler);
        return true;
    }
    void stop() override { handler_ = nullptr; }
    bool isRunning() const override { return bool(handler_); }
    void setPointerMotionWanted(bool wanted) override { motionWanted = wanted; }
    void setActivityGate(ModifierSet g) override { gate = g; }
    ModifierSet gate;

    // Neither the motion flag nor the gate filters anything here; they are just recorded, so
    // events arrive whatever their values.
    void send(EventKind kind, ModifierSet modifiers = {}) {
        if (handler_) handler_(Event{kind, modifiers});
    }
    void modifiers(ModifierSet held) { send(EventKind::modifiersChanged, held); }

private:
    std::function<void(const Event&)> handler_;
};

}  // namespace tolva
