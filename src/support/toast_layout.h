#pragma once

#include <optional>
#include <vector>

#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// Where the toast goes, in the model's screen space: centred on the screen
// under the pointer, its top edge 18 pt below the top of that screen's usable
// area.
class ToastLayout {
public:
    struct Screen {
        Rect frame;
        Rect visibleFrame;
    };

    static constexpr double kHeight = 30;
    static constexpr double kHorizontalPadding = 14;
    static constexpr double kTopGap = 18;
    // Between the toast and a window it steps below.
    static constexpr double kClearGap = 8;

    // The toast for a label `labelWidth` wide: the first screen whose frame
    // contains the pointer, else the screen at `mainScreen`; with no screen
    // at all the toast sits at (0, 0). Where it would cover one of
    // `keepClear` (our windows that must stay usable under it, such as the
    // drawing's toolbar at the same place), it goes below them, as long as
    // it stays on that screen.
    static Rect frame(double labelWidth, const std::vector<Screen>& screens, Point pointer,
                      std::optional<std::size_t> mainScreen, const std::vector<Rect>& keepClear = {});
};

}  // namespace tolva
