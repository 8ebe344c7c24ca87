#include "support/toast_layout.h"

namespace tolva {

Rect ToastLayout::frame(double labelWidth, const std::vector<Screen>& screens, Point pointer,
                        std::optional<std::size_t> mainScreen) {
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
    return Rect(chosen->frame.midX() - width / 2, chosen->visibleFrame.maxY() - kHeight - kTopGap, width,
                kHeight);
}

}  // namespace tolva
