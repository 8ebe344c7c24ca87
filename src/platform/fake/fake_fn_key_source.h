/*
 * Passes hand-made key events to one handler, held from start to stop; events sent outside that
 * span are dropped.
 */
#pragma once

#include "platform/fn_key_source.h"

namespace tolva {

// A key source driven by the test: send() delivers an event when watching.
class FakeFnKeySource final : public IFnKeySource {
public:
    Availability availability() const override { return availability_; }
    void start(std::function<void(const FnKeyEvent&)> onEvent) override {
        // A second start while running keeps the first handler and isn't counted; replacing the
        // handler takes a stop first.
        if (running_) return;
        running_ = true;
        ++startCount;
        onEvent_ = std::move(onEvent);
    }
    void stop() override {
        running_ = false;
        onEvent_ = nullptr;
    }
    bool isRunning() const override { return running_; }

    // Changes just the reported availability: start() doesn't look at it, and a running source
    // keeps delivering.
    void setAvailability(Availability a) { availability_ = a; }
    void send(FnKeyEvent::Type type, bool function) {
        if (running_ && onEvent_) onEvent_(FnKeyEvent{type, function});
    }
    void fnDown() { send(FnKeyEvent::Type::flagsChanged, true); }
    void fnUp() { send(FnKeyEvent::Type::flagsChanged, false); }

    int startCount = 0;

private:
    Availability availability_ = Availability::available;
    bool running_ = false;
    std::function<void(const FnKeyEvent&)> onEvent_;
};

}  // namespace tolva
