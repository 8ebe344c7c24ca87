#pragma once

#include <cstdint>

#include <QString>

#include "core/rect.h"

namespace tolva {

// One window found under a point by the window picker.
struct PickableWindow {
    std::uint32_t id = 0;  // the native window id, never 0
    QString title;
    QString ownerName;  // the owning application's name, "Window" when unknown
    Rect frame;         // in screen space

    // The owner's name, then " — " and the window's name when it has one.
    static QString makeTitle(const QString& ownerName, const QString& windowName);
    // The owner's name as shown: "Window" for an empty one.
    static QString displayOwnerName(const QString& ownerName);
};

}  // namespace tolva
