#pragma once

class QWidget;

namespace tolva {

// Which of our windows answer the application menu's key equivalents.
// A window takes them only when it says so here: the settings window and
// the decorated windows the user works in (editor, comparison window,
// translator, notepad). Overlays, pins, panels, the drawing canvas and the
// welcome window say nothing and keep every key for themselves, so no menu
// shortcut closes, minimises or resizes them behind their controller's back.
class MenuKeyScope {
public:
    // What the Window menu's commands may do to a window that takes the
    // menu's keys.
    enum class WindowCommands {
        // Close only, as its own close button does (a panel whose owner
        // hides it).
        closeOnly,
        // Close, minimise, zoom and full screen.
        all,
    };

    MenuKeyScope() = delete;

    // `window` answers the menu's key equivalents from now on.
    static void takeMenuKeys(QWidget* window, WindowCommands commands);
    // Whether `window` (a top-level window) answers them.
    static bool takesMenuKeys(const QWidget* window);
    // Whether the Window menu's minimise, zoom and full screen act on it.
    static bool allowsWindowResizing(const QWidget* window);
};

}  // namespace tolva
