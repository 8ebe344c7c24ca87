#pragma once

class QAbstractScrollArea;

namespace tolva {

// In a scrolling pane the wheel scrolls the pane: a slider, spin box or combo
// box inside it takes the wheel only while it has the keyboard focus (clicked
// or tabbed to), so scrolling past a control never changes a setting. Such
// controls are given the strong focus policy, so a wheel turn alone does not
// focus them either.
class PaneWheelGuard {
public:
    PaneWheelGuard() = delete;

    // Applies to every control inside `area`, now and added later.
    static void protect(QAbstractScrollArea* area);
};

}  // namespace tolva
