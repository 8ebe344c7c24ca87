#include "support/focus_restorer.h"

#include <QGuiApplication>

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

FocusHolder FocusRestorer::rememberHolder() {
    FocusHolder holder;
    // A window of ours outside the window manager's stacking (an overlay)
    // holds the keyboard without the window manager knowing: what it calls
    // active is then another window, ours or not.
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused && focused->isVisible() && focused->flags().testFlag(Qt::BypassWindowManagerHint)) {
        holder.own = focused;
        return holder;
    }
    const std::optional<RunningApplication> front = windowSystem_.frontmostApplication();
    if (front && front->pid != windowSystem_.ownProcessId()) {
        holder.app = front;
        return holder;
    }
    if (front) {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->handle() && std::uint32_t(w->winId()) == front->window) holder.own = w;
        }
    }
    if (!holder.own) holder.own = QGuiApplication::focusWindow();
    return holder;
}

void FocusRestorer::giveBack(const FocusHolder& holder) {
    if (holder.app) {
        restore(holder.app);
        return;
    }
    if (!holder.own || !holder.own->isVisible()) return;
    // An overlay stands above every managed window already; raising it would
    // put it over its own companions (the drawing's toolbar).
    if (holder.own->flags().testFlag(Qt::BypassWindowManagerHint))
        windowSystem_.focusOwnOverlay(holder.own);
    else
        windowSystem_.activateOwnWindow(holder.own);
}

}  // namespace tolva
