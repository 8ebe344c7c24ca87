/*
 * Keeps each window's choice in a dynamic property on the window itself, so no list has to be
 * tidied when a window goes.
 */
#include "support/menu_key_scope.h"

#include <QVariant>
#include <QWidget>

namespace tolva {

namespace {

constexpr char kProperty[] = "tolvaMenuKeys";

}  // namespace

void MenuKeyScope::takeMenuKeys(QWidget* window, WindowCommands commands) {
    // Stored one higher than the enum value, since an unset property reads as 0.
    if (window) window->setProperty(kProperty, static_cast<int>(commands) + 1);
}

bool MenuKeyScope::takesMenuKeys(const QWidget* window) {
    return window && window->property(kProperty).toInt() > 0;
}

bool MenuKeyScope::allowsWindowResizing(const QWidget* window) {
    return window && window->property(kProperty).toInt() == static_cast<int>(WindowCommands::all) + 1;
}

}  // namespace tolva
