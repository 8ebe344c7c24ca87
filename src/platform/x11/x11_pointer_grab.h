#pragma once

class QWindow;

namespace tolva {

// An active pointer grab on the display server for one of our windows, with
// the pointer's events still delivered to whichever of our windows is under
// it (unlike Qt's own mouse grab, which sends them all to one window). False
// when the pointer could not be grabbed (not X11, or another client holds it).
bool grabPointerForWindow(QWindow* window);
void ungrabPointer();

}  // namespace tolva
