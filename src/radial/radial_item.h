#pragma once

#include <QColor>
#include <QString>

#include "core/hotkey_action.h"

namespace tolva {

// One entry of the action wheel.
struct RadialItem {
    HotkeyAction action = HotkeyAction::snip;
    // The action's live title.
    QString title;
    // The symbol's name in our icon set.
    QString icon;
    // The action's shortcut as the user reads it; empty when it has none.
    QString shortcut;
    // Whether choosing the item runs the action.
    bool enabled = true;

    // The colour of the action's category.
    QColor accent() const;

    friend bool operator==(const RadialItem&, const RadialItem&) = default;
};

}  // namespace tolva
