/*
 * Walks the windows from front to back and returns the first that passes every test, with its
 * frame in model space and its owner and title made readable. A rejected window does not end the
 * search, so the click reaches what lies behind it.
 */
#include "capture/window_picker.h"

#include <algorithm>

namespace tolva {

namespace {

bool isOrdinary(ListedWindow::Kind kind) {
    switch (kind) {
        case ListedWindow::Kind::desktop:
        case ListedWindow::Kind::dock:
        case ListedWindow::Kind::menu:
        case ListedWindow::Kind::notification:
        case ListedWindow::Kind::tooltip:
            return false;
        case ListedWindow::Kind::normal:
        case ListedWindow::Kind::other:
            return true;
    }
    // Reached by a value outside the enum; such a window is passed over.
    return false;
}

}  // namespace

std::optional<PickableWindow> WindowPicker::window(Point at, const std::vector<ListedWindow>& frontToBack,
                                                   const ScreenSpace& space, std::int64_t ownPid,
                                                   const std::vector<std::uint32_t>& ownWindows) {
    for (const ListedWindow& w : frontToBack) {
        if (w.id == 0 || w.overrideRedirect || w.hidden || !isOrdinary(w.kind)) continue;
        if (w.pid == ownPid || std::find(ownWindows.begin(), ownWindows.end(), w.id) != ownWindows.end()) continue;
        // An unknown opacity passes. Exactly 0.05 fails, and so does NaN, because the comparison
        // is negated.
        if (w.opacity && !(*w.opacity > kMinimumOpacity)) continue;
        // Converted first, as both the minimum side and `at` are in model space.
        const Rect frame = space.toModel(w.frame);
        if (frame.width() < kMinimumSide || frame.height() < kMinimumSide) continue;
        if (!frame.contains(at)) continue;
        PickableWindow picked;
        picked.id = w.id;
        picked.ownerName = PickableWindow::displayOwnerName(w.className);
        picked.title = PickableWindow::makeTitle(picked.ownerName, w.name);
        picked.frame = frame;
        return picked;
    }
    return std::nullopt;
}

}  // namespace tolva
