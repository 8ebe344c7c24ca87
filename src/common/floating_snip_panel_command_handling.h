#pragma once

class QKeyEvent;

namespace tolva {

class FloatingSnipPanel;

// The owner of a floating panel sees its key equivalents (keys with Ctrl) and
// Escape before anything else in the panel does.
class FloatingSnipPanelCommandHandling {
public:
    virtual ~FloatingSnipPanelCommandHandling() = default;

    // True when the key was handled; the panel's content then never sees it.
    virtual bool floatingSnipPanelHandleKeyEquivalent(FloatingSnipPanel* panel, QKeyEvent* event) = 0;
    // True when Escape was handled.
    virtual bool floatingSnipPanelDidRequestEscape(FloatingSnipPanel* panel) = 0;
};

}  // namespace tolva
