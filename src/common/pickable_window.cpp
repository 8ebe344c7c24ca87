/*
 * Puts together the words that name a window; an unnamed window gives the owner's name alone,
 * without a trailing dash.
 */
#include "common/pickable_window.h"

namespace tolva {

QString PickableWindow::makeTitle(const QString& ownerName, const QString& windowName) {
    if (windowName.isEmpty()) return ownerName;
    return ownerName + QStringLiteral(" \u2014 ") + windowName;
}

QString PickableWindow::displayOwnerName(const QString& ownerName) {
    return ownerName.isEmpty() ? QStringLiteral("Window") : ownerName;
}

}  // namespace tolva
