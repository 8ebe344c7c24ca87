#include "common/selection_overlay_window.h"

#include <utility>

#include <QWindow>

#include "platform/x11/x11_pointer_grab.h"
#include "platform/x11/x11_window_hints.h"

namespace tolva {

SelectionOverlayWindow::SelectionOverlayWindow(const Rect& displayFrame, const ScreenSpace& space)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      displayFrame_(displayFrame) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAccessibleName(QStringLiteral("Select an area to pin"));
    home_ = space.toQtAligned(displayFrame);
    setGeometry(home_);
    // A compositing manager keeps drawing the overlay itself, so that the
    // desktop comes back the moment the overlay is parked off it.
    winId();
    X11WindowHints::keepComposited(windowHandle());
}

SelectionOverlayWindow::~SelectionOverlayWindow() { resignKey(); }

void SelectionOverlayWindow::setContentView(QWidget* view) {
    if (content_ == view) return;
    delete content_;
    content_ = view;
    if (!view) return;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

QWidget* SelectionOverlayWindow::takeContentView() { return std::exchange(content_, nullptr); }

void SelectionOverlayWindow::orderFront() {
    if (parked_) {
        parked_ = false;
        if (resting_) {
            resting_ = false;
            setGeometry(QRect(parkedPlace(home_.size()), home_.size()));
        }
        // The content of now goes into the window before it is back on the
        // display, never the picture it showed last time.
        setUpdatesEnabled(true);
        repaint();
        setGeometry(home_);
    }
    show();
    raise();
}

void SelectionOverlayWindow::park() {
    resignKey();
    if (!isVisible()) return;
    parked_ = true;
    setUpdatesEnabled(false);
    move(parkedPlace(home_.size()));
}

QPoint SelectionOverlayWindow::parkedPlace(QSize size) {
    // Wholly outside the desktop, whose coordinates never go below zero.
    return QPoint(-size.width() - 64, -size.height() - 64);
}

void SelectionOverlayWindow::rest() {
    if (!parked_ || resting_) return;
    resting_ = true;
    // Painted once at that size, so that the drawing buffer shrinks with it.
    setUpdatesEnabled(true);
    setGeometry(QRect(parkedPlace(QSize(1, 1)), QSize(1, 1)));
    repaint();
    setUpdatesEnabled(false);
}

void SelectionOverlayWindow::makeKeyAndOrderFront() {
    orderFront();
    if (QWindow* w = windowHandle()) {
        key_ = w->setKeyboardGrabEnabled(true);
        if (key_) grabPointerForWindow(w);
    }
    if (content_) content_->setFocus(Qt::OtherFocusReason);
}

void SelectionOverlayWindow::resignKey() {
    if (!key_) return;
    key_ = false;
    if (QWindow* w = windowHandle()) {
        ungrabPointer();
        w->setKeyboardGrabEnabled(false);
    }
}

void SelectionOverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

void SelectionOverlayWindow::closeEvent(QCloseEvent* event) {
    resignKey();
    QWidget::closeEvent(event);
}

void SelectionOverlayWindow::hideEvent(QHideEvent* event) {
    resignKey();
    QWidget::hideEvent(event);
}

}  // namespace tolva
