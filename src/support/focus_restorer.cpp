#include "support/focus_restorer.h"

#include "platform/window_system.h"

namespace tolva {

std::optional<RunningApplication> FocusRestorer::remember() {
    std::optional<RunningApplication> app = windowSystem_.frontmostApplication();
    if (app && app->pid == windowSystem_.ownProcessId()) return std::nullopt;
    return app;
}

void FocusRestorer::restore(const std::optional<RunningApplication>& app) {
    if (!app || windowSystem_.isTerminated(*app)) return;
    windowSystem_.activate(*app);
}

void FocusRestorer::restoreUnlessAnotherIsInFront(const std::optional<RunningApplication>& app) {
    const std::optional<RunningApplication> front = windowSystem_.frontmostApplication();
    if (!front || front->pid == windowSystem_.ownProcessId()) restore(app);
}

}  // namespace tolva
