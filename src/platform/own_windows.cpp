/*
 * Walks Qt's top-level windows afresh on each call and keeps the ids of the visible ones.
 */
#include "platform/own_windows.h"

#include <QGuiApplication>
#include <QWindow>

namespace tolva {

std::vector<std::uint32_t> OwnWindows::visible() {
    std::vector<std::uint32_t> ids;
    // winId() would create a native window where none exists, so handle() is tested first.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->handle()) ids.push_back(std::uint32_t(w->winId()));
    return ids;
}

}  // namespace tolva
