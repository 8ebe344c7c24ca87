#pragma once

#include <memory>

#include <QObject>

#include "common/i_onboarding_controller.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "ui/settings_window_services.h"

namespace tolva {

class OnboardingWindowController;

// Opens the welcome tour: brings a visible tour window forward, or opens a
// new window at the first step. A closed window is never shown again, so it
// goes as soon as it is closed; so does one whose native window another
// program destroyed (the toolkit would go on raising a window that no longer
// exists).
class OnboardingOpener final : public QObject, public IOnboardingController {
public:
    explicit OnboardingOpener(SettingsWindowServices services);
    ~OnboardingOpener() override;

    void show() override;
    bool isWindowVisible() const override;
    OnboardingWindowController* current() const { return current_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDestroyed();

    SettingsWindowServices services_;
    std::unique_ptr<OnboardingWindowController> current_;
    X11WindowDestroyWatch destroyWatch_;
};

}  // namespace tolva
