/*
 * Picks a screen, places the toast near its top, then lowers it past the windows to keep clear
 * until none is covered or no room is left.
 */
#include "support/toast_layout.h"

#include <algorithm>

namespace tolva {

Rect ToastLayout::frame(double labelWidth, const std::vector<Screen>& screens, Point pointer,
                        std::optional<std::size_t> mainScreen, const std::vector<Rect>& keepClear) {
    const double width = labelWidth + 2 * kHorizontalPadding;
    const Screen* chosen = nullptr;
    for (const Screen& s : screens) {
        if (s.frame.contains(pointer)) {
            chosen = &s;
            break;
        }
    }
    if (!chosen && mainScreen && *mainScreen < screens.size()) chosen = &screens[*mainScreen];
    if (!chosen) return Rect(0, 0, width, kHeight);
    // Y grows upward: with a usable top at 900 the toast spans 852 to 882.
    Rect toast(chosen->frame.midX() - width / 2, chosen->visibleFrame.maxY() - kHeight - kTopGap, width,
               kHeight);
    // Each step lowers the toast below one window it covered: as many steps
    // as windows at most.
    for (std::size_t step = 0; step < keepClear.size(); ++step) {
        double below = toast.minY();
        for (const Rect& clear : keepClear)
            if (clear.intersects(toast)) below = std::min(below, clear.minY() - kClearGap);
        if (below == toast.minY()) break;
        // A covered window starting at 840 gives below = 832, so the toast moves to 802–832. A
        // step that leaves the screen is dropped, and the toast keeps its last place even if that
        // covers a window.
        const Rect lowered(toast.minX(), below - kHeight, width, kHeight);
        if (!chosen->frame.contains(lowered)) break;
        toast = lowered;
    }
    return toast;
}

}  // namespace tolva
