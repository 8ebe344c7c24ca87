#pragma once

class QWindow;

namespace tolva {

// The window group (ICCCM WM_HINTS) of our windows. Qt puts every window of
// the program in one group. A window manager that takes a utility window
// without WM_TRANSIENT_FOR as transient for its whole group (openbox) links
// all such windows of ours together, and hands the activation of one of
// them to a modal dialog of another: the notepad opened while the video
// window's link prompt is up would leave the keyboard with the prompt and
// sink below the video window.
namespace X11WindowGroup {

// Makes `window` (its native window exists) the leader of a group of its
// own; its transient dialogs still stay with it. Nothing off X11.
void standAlone(QWindow* window);

}  // namespace X11WindowGroup

}  // namespace tolva
