/*
 * Sets up a top-level window of a given size that takes neither focus nor input, and keeps one
 * view stretched over it.
 */
#include "radial/radial_menu_panel.h"

#include "radial/radial_menu_view.h"

namespace tolva {

RadialMenuPanel::RadialMenuPanel(const QRect& geometry, bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      translucent_(translucent) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt chooses a window format with alpha when it creates the native window, so this has to be
    // set before the first show().
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Action wheel"));
    setAccessibleName(QStringLiteral("Action wheel"));
    setGeometry(geometry);
}

void RadialMenuPanel::setContentView(RadialMenuView* view) {
    view_ = view;
    // Makes the panel the view's owner. Call it before orderFront(): a child added to a visible
    // window stays hidden until shown itself.
    view_->setParent(this);
    view_->setGeometry(rect());
}

void RadialMenuPanel::orderFront() {
    // Override-redirect windows stand on every desktop by themselves.
    show();
    raise();
}

void RadialMenuPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) view_->setGeometry(rect());
}

}  // namespace tolva
