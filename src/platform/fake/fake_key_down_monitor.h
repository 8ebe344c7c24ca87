/*
 * Stands in for keyboard watching in tests: whether it runs is derived from the stored handler
 * alone, so press() reaches the handler between start() and stop() and is silently dropped
 * otherwise.
 */
#pragma once

#include "platform/key_down_monitor.h"

namespace tolva {

// Key presses injected by the test.
class FakeKeyDownMonitor final : public IKeyDownMonitor {
public:
    bool start(std::function<void(const KeyDown&)> handler) override {
        handler_ = std::move(handler);
        ++starts_;
        return true;
    }
    void stop() override { handler_ = nullptr; }
    bool isRunning() const override { return static_cast<bool>(handler_); }

    void press(const KeyDown& key) {
        if (handler_) handler_(key);
    }
    int starts() const { return starts_; }

private:
    std::function<void(const KeyDown&)> handler_;
    int starts_ = 0;
};

}  // namespace tolva
