#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/pickable_window.h"
#include "core/point.h"
#include "platform/listed_window.h"
#include "platform/screen_space.h"

namespace tolva {

// Finds the window a live pin follows when the user clicks instead of
// dragging: the topmost window of another program under the point that is an
// ordinary, visible, opaque enough and not tiny window.
class WindowPicker {
public:
    WindowPicker() = delete;

    // A window at most this opaque is passed over.
    static constexpr double kMinimumOpacity = 0.05;
    // Width and height, in points, below which a window is passed over.
    static constexpr double kMinimumSide = 24;

    // `frontToBack` as the window list gives it; `at` in model space; windows
    // of `ownPid` or listed in `ownWindows` are ours and never picked.
    static std::optional<PickableWindow> window(Point at, const std::vector<ListedWindow>& frontToBack,
                                                const ScreenSpace& space, std::int64_t ownPid,
                                                const std::vector<std::uint32_t>& ownWindows);
};

}  // namespace tolva
