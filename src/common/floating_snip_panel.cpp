/*
 * Runs a frameless top-level window whose native window is filtered, so that mouse and key events
 * can be taken before the child widgets get them. A left press in a resize band starts a resize or
 * a move session, pointer moves feed that session and the left release ends it; a press elsewhere
 * falls through to the content. The widget holds its geometry in Qt coordinates, and frame() and
 * setFrame() convert to and from model space. The event filter and the window hints belong to one
 * native window, so createNativeWindow() has to follow each destroy().
 */
#include "common/floating_snip_panel.h"

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include "common/floating_snip_panel_command_handling.h"
#include "common/pin_geometry.h"
#include "platform/screen_space.h"
#include "platform/x11/x11_window_hints.h"
#include "support/rounded_window.h"

namespace tolva {

namespace {

// Without this test, pressing Shift while Ctrl is held would itself count as a key equivalent and
// reach the handler.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return true;
        default:
            return false;
    }
}

// ⌘ maps to Ctrl inside our own windows.
bool isKeyEquivalent(const QKeyEvent* event) {
    return (event->modifiers() & Qt::ControlModifier) && !isModifierKey(event->key());
}

// Global, not window-relative: dragging the left or top edge shifts the window's own origin under
// the pointer.
Point globalModelPoint(const QMouseEvent* event) {
    return ScreenSpace::current().toModel(event->globalPosition());
}

}  // namespace

FloatingSnipPanel::FloatingSnipPanel(const Rect& contentRect, Backdrop backdrop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), backdrop_(backdrop) {
    // Has to precede createNativeWindow(), because the translucency attribute decides which visual
    // the native window gets.
    applyBackdropAttributes();
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(int(kMinimumSize.width), int(kMinimumSize.height));
    setAccessibleName(QStringLiteral("Pinned snip"));
    // The minimum size is already in force, so a rectangle that comes to 100 by 50 in Qt's units
    // opens at 160 by 120.
    setFrame(contentRect);
    createNativeWindow();
}

FloatingSnipPanel::~FloatingSnipPanel() = default;

void FloatingSnipPanel::applyBackdropAttributes() {
    const bool translucent = backdrop_ == Backdrop::translucent;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Opaque, the panel paints its own black instead of the palette's
    // window colour (which the content's widgets inherit).
    setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
}

void FloatingSnipPanel::createNativeWindow() {
    // The native window exists from the start: the window-manager hints go on
    // before it is first mapped, and its events pass through our filter before
    // any child widget sees them.
    create();
    windowHandle()->installEventFilter(this);
    X11WindowHints::makeStickyUtility(windowHandle());
}

void FloatingSnipPanel::setBackdrop(Backdrop backdrop) {
    if (backdrop_ == backdrop) return;
    backdrop_ = backdrop;
    // The visual is chosen when the native window is made: a new one, with
    // the widget (its children, mask, opacity and frame) kept.
    const bool shown = isVisible();
    // Read before the native window goes, so that the new one can be put in the same place.
    const QRect place = geometry();
    if (shown) hide();
    applyBackdropAttributes();
    destroy();
    createNativeWindow();
    setGeometry(place);
    // Runs while the panel is still hidden, so anything tied to the old native window can be set
    // on the new one before it is mapped.
    if (nativeWindowReplaced) nativeWindowReplaced();
    if (shown) show();
}

void FloatingSnipPanel::paintEvent(QPaintEvent* event) {
    if (backdrop_ != Backdrop::opaque) return;
    QPainter painter(this);
    // WA_OpaquePaintEvent promises Qt that the exposed area is fully painted, so the whole event
    // rectangle is filled.
    painter.fillRect(event->rect(), Qt::black);
}

void FloatingSnipPanel::setContentView(QWidget* content) {
    // Setting the current content again must stop here, or the next line would schedule that same
    // widget for deletion.
    if (content_ == content) return;
    if (content_) content_->deleteLater();
    content_ = content;
    if (!content) return;
    // The panel becomes the content's parent and so its owner. Changing the parent hides a widget,
    // which is why show() follows.
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void FloatingSnipPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
    // The mask is made for one size and has to be cut again after each resize.
    cutCorners();
}

void FloatingSnipPanel::setCutCornerRadius(qreal radius) {
    if (cutCornerRadius_ == radius) return;
    cutCornerRadius_ = radius;
    // cutCorners() does nothing at zero or below, so the old mask has to be cleared explicitly.
    if (radius > 0)
        cutCorners();
    else
        clearMask();
}

void FloatingSnipPanel::cutCorners() {
    if (cutCornerRadius_ > 0) RoundedWindow::cutCorners(*this, QRectF(rect()), cutCornerRadius_);
}

Rect FloatingSnipPanel::frame() const { return ScreenSpace::current().toModel(geometry()); }

void FloatingSnipPanel::setFrame(const Rect& frame) {
    setGeometry(ScreenSpace::current().toQtAligned(frame));
}

void FloatingSnipPanel::setClickThrough(bool clickThrough) {
    if (clickThrough_ == clickThrough) return;
    clickThrough_ = clickThrough;
    // Set on the native window (an empty input shape on X11): changing the
    // widget's flags would destroy and re-create it.
    const Qt::WindowFlags flags = clickThrough ? windowFlags() | Qt::WindowTransparentForInput
                                               : windowFlags() & ~Qt::WindowTransparentForInput;
    // Keeps the widget's own record in step without re-creating the window: the next toggle starts
    // from it, and a native window made later by setBackdrop() takes these flags.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
}

// Each axis is worked out on its own, so a corner takes part in both switches and an edge in one.
// With x 100, width 300 and a minimum of 160, dragging the left edge by dx 50 gives x 150, width
// 250. With dx 200 the width would be 100, so it stops at 160 and x becomes 400 - 160 = 240; the
// right edge stays at 400.
Rect FloatingSnipPanel::resizedFrame(PinResizeZone zone, const Rect& f, double dx, double dy,
                                     Size minimumSize) {
    const double minW = minimumSize.width;
    const double minH = minimumSize.height;
    double x = f.minX(), y = f.minY(), w = f.width(), h = f.height();

    switch (zone) {
        case PinResizeZone::left:
        case PinResizeZone::topLeft:
        case PinResizeZone::bottomLeft:
            w = f.width() - dx;
            if (minW > w) {
                w = minW;
                x = f.maxX() - minW;
            } else {
                x = f.minX() + dx;
            }
            break;
        case PinResizeZone::right:
        case PinResizeZone::topRight:
        case PinResizeZone::bottomRight:
            w = std::max(minW, f.width() + dx);
            break;
        case PinResizeZone::top:
        case PinResizeZone::bottom:
            break;
    }

    // Screen space grows upward: the top edge is the frame's maximum y.
    switch (zone) {
        case PinResizeZone::top:
        case PinResizeZone::topLeft:
        case PinResizeZone::topRight:
            h = std::max(minH, f.height() + dy);
            break;
        case PinResizeZone::bottom:
        case PinResizeZone::bottomLeft:
        case PinResizeZone::bottomRight:
            // Dragging down gives a negative dy: y 200, height 200 and dy -40 become y 160, height
            // 240, with the top still at 400.
            h = f.height() - dy;
            if (minH > h) {
                h = minH;
                y = f.maxY() - minH;
            } else {
                y = f.minY() + dy;
            }
            break;
        case PinResizeZone::left:
        case PinResizeZone::right:
            break;
    }
    return Rect(roundHalfAwayFromZero(x), roundHalfAwayFromZero(y), roundHalfAwayFromZero(w),
                roundHalfAwayFromZero(h));
}

std::optional<PinResizeZone> FloatingSnipPanel::resizeZone(QPointF windowPosition) const {
    if (!content_) return std::nullopt;
    // Widget coordinates already grow downward from the top edge.
    const QPointF p = content_->mapFrom(this, windowPosition);
    return PinGeometry::resizeZone({p.x(), p.y()}, Rect(0, 0, content_->width(), content_->height()));
}

// Returning true swallows the event before the child widgets see it; false lets Qt deliver it as
// usual.
bool FloatingSnipPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return handleMouse(static_cast<QMouseEvent*>(event));
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return handleKey(static_cast<QKeyEvent*>(event));
        default:
            return false;
    }
}

bool FloatingSnipPanel::handleMouse(QMouseEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (event->button() != Qt::LeftButton) return false;
            const std::optional<PinResizeZone> zone = resizeZone(event->position());
            if (!zone) return false;
            if (edgeDragEnabled_ && isEdgeZone(*zone)) {
                // Returns before activateWindow(), so starting an edge move does not itself ask
                // for activation or focus the content.
                move_.emplace(this, event->globalPosition());
                return true;
            }
            activateWindow();
            if (content_) content_->setFocus(Qt::MouseFocusReason);
            // Every step is computed from this starting frame and pointer, not from the previous
            // step, so rounding and clamping do not add up and moving the pointer back restores
            // the frame.
            resize_ = ResizeSession{*zone, frame(), globalModelPoint(event)};
            return true;
        }
        case QEvent::MouseMove: {
            if (resize_) {
                const Point m = globalModelPoint(event);
                // Read from the widget at each step, so a minimum size set after construction is
                // respected in place of kMinimumSize.
                const Size min{double(minimumWidth()), double(minimumHeight())};
                setFrame(resizedFrame(resize_->zone, resize_->initialFrame, m.x - resize_->initialMouse.x,
                                      m.y - resize_->initialMouse.y, min));
                return true;
            }
            if (move_) {
                move_->moveTo(event->globalPosition());
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (event->button() != Qt::LeftButton) return false;
            if (resize_) {
                // Ended before the final setFrame(), so isResizing() is already false when that
                // call causes a resize event.
                resize_.reset();
                setFrame(frame().integral());
                return true;
            }
            if (move_) {
                move_.reset();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool FloatingSnipPanel::handleKey(QKeyEvent* event) {
    // Qt checks a key against the shortcuts (ShortcutOverride) before it
    // sends the key press. The handler is asked once, at the first of the
    // two, and its answer holds for the second.
    if (event->type() == QEvent::KeyPress && askedKey_) {
        // The stored answer is cleared even when the combination differs, so it cannot be applied
        // to a later key; a press that does not match is asked about afresh below.
        const std::optional<AskedKey> asked = std::exchange(askedKey_, std::nullopt);
        if (asked->combination == event->keyCombination()) return asked->handled;
    }
    if (!commandHandler_ || !isKeyEquivalent(event)) return false;
    const bool handled = commandHandler_->floatingSnipPanelHandleKeyEquivalent(this, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // A refusal is stored too; otherwise the key press that follows would ask the handler a
        // second time.
        askedKey_ = AskedKey{event->keyCombination(), handled};
        // Accepting the override keeps the application's shortcuts from
        // firing; the key press that follows is then swallowed.
        if (handled) event->accept();
    }
    return handled;
}

// Escape without Ctrl is not taken by the native window's filter: it arrives here when the panel
// has the focus or the focused child ignored the key. If the handler declines it, the base class
// gets it.
void FloatingSnipPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && commandHandler_ &&
        commandHandler_->floatingSnipPanelDidRequestEscape(this)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tolva
