#pragma once

#include "platform/fn_key_source.h"

namespace tolva {

// The Fn key of Mac and laptop keyboards is handled by the keyboard or the
// kernel (its key code is above the 255 codes X11 can carry), so X clients
// never see it: a Fn-alone shortcut cannot be offered here.
class X11FnKeySource final : public IFnKeySource {
public:
    Availability availability() const override { return Availability::unsupported; }
    void start(std::function<void(const FnKeyEvent&)>) override {}
    void stop() override {}
    bool isRunning() const override { return false; }
};

}  // namespace tolva
