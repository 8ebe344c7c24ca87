#pragma once

class QWidget;

namespace tolva {

// For fixed-size windows that wait on the user (the welcome tour, alerts):
// their window flags ask for no minimise button, which window managers that
// read the Motif hints honour (xfwm4, KWin, mutter). Openbox offers
// minimising every window whatever its hints say; there a window of these
// that the window manager minimised is shown again at once, so that it never
// lands where nothing leads back to it (a bare openbox has no task bar).
class KeepUnminimised {
public:
    KeepUnminimised() = delete;

    // For as long as `window` lives.
    static void install(QWidget* window);
};

}  // namespace tolva
