#pragma once

#include <QList>

class QWindow;

namespace tolva {

// Our windows that stand above every window the window manager stacks (the
// drawing, selection and placement overlays, their toolbars, and what
// stands above them in turn): a window the window manager stacks would show
// beneath them, unseen. Menus, tooltips, windows that never take the
// keyboard (the toast), alerts of ours over an overlay and overlays made
// ahead (shown, off every screen) do not count.
QList<QWindow*> ownOverlaysUp();

}  // namespace tolva
