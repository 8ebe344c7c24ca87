#pragma once

#include <memory>

#include "common/i_onboarding_controller.h"
#include "ui/settings_window_services.h"

namespace tolva {

class OnboardingWindowController;

// Opens the welcome tour: brings a visible tour window forward, or replaces
// a closed one with a new window at the first step.
class OnboardingOpener final : public IOnboardingController {
public:
    explicit OnboardingOpener(SettingsWindowServices services);
    ~OnboardingOpener() override;

    void show() override;
    bool isWindowVisible() const override;
    OnboardingWindowController* current() const { return current_.get(); }

private:
    SettingsWindowServices services_;
    std::unique_ptr<OnboardingWindowController> current_;
};

}  // namespace tolva
