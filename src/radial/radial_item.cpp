/*
 * Picks a theme colour from the action's category alone, so a disabled item gets the same accent
 * as an enabled one.
 */
#include "radial/radial_item.h"

#include "support/tolva_theme.h"

namespace tolva {

QColor RadialItem::accent() const {
    switch (action.category()) {
        case HotkeyAction::Category::pins:
            return TolvaTheme::pinsNS();
        case HotkeyAction::Category::media:
            return TolvaTheme::videoNS();
        case HotkeyAction::Category::screen:
            return TolvaTheme::drawNS();
        case HotkeyAction::Category::notes:
            return TolvaTheme::notesNS();
        case HotkeyAction::Category::window:
            return TolvaTheme::windowsNS();
        case HotkeyAction::Category::app:
            return TolvaTheme::appNS();
    }
    // Without this, a category matching no case would run off the end.
    return TolvaTheme::appNS();
}

}  // namespace tolva
