#pragma once

#include <cstdint>
#include <optional>

#include <QRectF>
#include <QString>

namespace tolva {

// One top-level window of the desktop as the window manager lists it, with
// what a window picker needs to tell a document window from panels, menus,
// hidden windows and our own.
struct ListedWindow {
    // What the window says it is; kinds that do not matter here are `other`.
    enum class Kind { normal, desktop, dock, menu, notification, tooltip, other };

    std::uint32_t id = 0;  // the client window
    std::int64_t pid = 0;  // 0 when the window does not say
    QString className;     // the program's name from the window's class
    QString name;          // the window's title
    QRectF frame;          // Qt's desktop units, with the window manager's frame
    Kind kind = Kind::normal;
    bool overrideRedirect = false;
    // Not viewable, or minimised to the taskbar.
    bool hidden = false;
    // 0 … 1 when the window sets one.
    std::optional<double> opacity;
};

}  // namespace tolva
