#pragma once

#include <functional>

namespace tolva {

// The welcome tour. Each opening while no tour window is visible starts a
// new window at its first step; an opening while one is visible brings it
// forward.
class IOnboardingController {
public:
    virtual ~IOnboardingController() = default;
    virtual void show() = 0;
    virtual bool isWindowVisible() const = 0;

    // Runs once when the user finishes a tour (after the settings are written).
    std::function<void()> onFinish;
};

}  // namespace tolva
