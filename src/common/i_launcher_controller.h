#pragma once

#include <functional>

#include "common/launcher_action.h"
#include "core/launcher_activity.h"

namespace tolva {

// The command palette.
class ILauncherController {
public:
    virtual ~ILauncherController() = default;

    virtual void show() = 0;
    virtual void toggle() = 0;
    virtual void hide() = 0;
    // Hides the palette without handing focus back.
    virtual void dismissForAction() = 0;
    // Hides the palette, hands focus back to the application that was active
    // before it opened, and runs `then` once that application is frontmost
    // (or after about a second).
    virtual void dismissAndRestoreFocus(std::function<void()> then) = 0;
    virtual void refreshIfVisible() = 0;
    virtual bool isPanelVisible() const = 0;

    std::function<void(const LauncherAction&)> onAction;
    // The palette's live state: the same fields the wheel receives.
    std::function<LauncherActivity()> snapshotProvider;
};

}  // namespace tolva
