#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/window_system.h"

namespace tolva {

// A scripted window system for unit tests: the test sets the frontmost
// program, marks programs as quit and reads back what was activated.
class FakeWindowSystem final : public IWindowSystem {
public:
    static constexpr std::int64_t kOwnPid = 4242;

    std::optional<RunningApplication> frontmost;
    std::set<std::uint32_t> terminatedWindows;
    bool compositor = true;
    // False: an activated program stays behind (a window manager that
    // refuses or delays the request).
    bool activationBringsToFront = true;
    std::vector<RunningApplication> activated;
    std::vector<QWindow*> ownActivations;
    // Called on every operation with its name ("frontmost", "activate",
    // "activateOwn"), so a test can check the order against other fakes.
    std::function<void(const char*)> onCall;

    std::optional<RunningApplication> frontmostApplication() override {
        note("frontmost");
        return frontmost;
    }
    bool activate(const RunningApplication& app) override {
        note("activate");
        if (isTerminated(app)) return false;
        activated.push_back(app);
        if (activationBringsToFront) frontmost = app;
        return true;
    }
    bool isTerminated(const RunningApplication& app) override {
        return terminatedWindows.count(app.window) > 0;
    }
    void activateOwnWindow(QWindow* window) override {
        note("activateOwn");
        ownActivations.push_back(window);
    }
    bool compositorRunning() override { return compositor; }
    std::shared_ptr<void> observeCompositor(std::function<void()> changed) override {
        auto observer = std::make_shared<std::function<void()>>(std::move(changed));
        compositorObservers.push_back(observer);
        return observer;
    }
    // A compositing manager starts or stops: the observers still kept hear of it.
    void setCompositor(bool running) {
        compositor = running;
        for (const auto& weak : std::vector(compositorObservers))
            if (const auto observer = weak.lock()) (*observer)();
    }
    std::vector<std::weak_ptr<std::function<void()>>> compositorObservers;
    std::int64_t ownProcessId() const override { return kOwnPid; }

private:
    void note(const char* what) {
        if (onCall) onCall(what);
    }
};

}  // namespace tolva
