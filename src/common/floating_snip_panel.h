#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "common/pin_resize_zone.h"
#include "common/window_drag_session.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

class QKeyEvent;
class QMouseEvent;

namespace tolva {

class FloatingSnipPanelCommandHandling;

// The borderless window that carries a pin (and the floating video): always
// above ordinary windows, on every desktop, out of the task bar, shown without
// taking the focus but taking it on a click. It resizes itself from the edge
// and corner bands of its content, keeping the opposite edges in place, and
// never pushes itself back onto a screen: keeping it reachable is its owner's
// business.
//
// Frames are in the model's screen space (points, origin at the bottom-left
// of the primary display, y up).
class FloatingSnipPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr Size kMinimumSize{160, 120};

    // What shows where the content leaves the window clear. `translucent`
    // takes a 32-bit visual, for a compositing manager to blend; `opaque`
    // takes the screen's own, where none runs: the X server then keeps no
    // pixmap of the window's size for it (it redirects a window of another
    // depth than its parent's into one of its own), and a clear pixel shows
    // black, as it does on a 32-bit window nothing blends.
    enum class Backdrop { translucent, opaque };

    explicit FloatingSnipPanel(const Rect& contentRect, Backdrop backdrop = Backdrop::translucent);
    ~FloatingSnipPanel() override;

    Backdrop backdrop() const { return backdrop_; }
    // Takes a native window of the other kind, shown again where it was if
    // it was shown; `nativeWindowReplaced` runs once the new one exists.
    void setBackdrop(Backdrop backdrop);
    std::function<void()> nativeWindowReplaced;

    // Asked first for key equivalents and Escape. Not owned: the owner clears
    // it before it goes away.
    FloatingSnipPanelCommandHandling* commandHandler() const { return commandHandler_; }
    void setCommandHandler(FloatingSnipPanelCommandHandling* handler) { commandHandler_ = handler; }

    // When set, a press in an edge band (not a corner) moves the window
    // instead of resizing it.
    bool edgeDragEnabled() const { return edgeDragEnabled_; }
    void setEdgeDragEnabled(bool enabled) { edgeDragEnabled_ = enabled; }

    // The widget that fills the panel. A press that starts a resize gives it
    // the focus (to its focus proxy where it has one).
    QWidget* contentView() const { return content_; }
    void setContentView(QWidget* content);

    Rect frame() const;
    void setFrame(const Rect& frame);

    // When above zero the window itself is cut to a rounded rectangle of this
    // corner radius, kept at every size: what a rounded content needs where
    // no compositor blends its transparent corners (they would show black).
    qreal cutCornerRadius() const { return cutCornerRadius_; }
    void setCutCornerRadius(qreal radius);

    // Clicks pass through to the windows below while set.
    bool isClickThrough() const { return clickThrough_; }
    void setClickThrough(bool clickThrough);

    bool isResizing() const { return resize_.has_value(); }

    // One step of a resize from `zone`: the frame at the press moved by the
    // pointer's offset (dx, dy) since the press, never smaller than
    // `minimumSize`, the opposite edges fixed, each value rounded to a whole
    // point (halves away from zero).
    static Rect resizedFrame(PinResizeZone zone, const Rect& initialFrame, double dx, double dy,
                             Size minimumSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyBackdropAttributes();
    void createNativeWindow();
    void cutCorners();

    struct ResizeSession {
        PinResizeZone zone;
        Rect initialFrame;
        Point initialMouse;
    };

    std::optional<PinResizeZone> resizeZone(QPointF windowPosition) const;
    bool handleMouse(QMouseEvent* event);
    bool handleKey(QKeyEvent* event);

    FloatingSnipPanelCommandHandling* commandHandler_ = nullptr;
    Backdrop backdrop_;
    bool edgeDragEnabled_ = false;
    bool clickThrough_ = false;
    qreal cutCornerRadius_ = 0;
    QPointer<QWidget> content_;
    std::optional<ResizeSession> resize_;
    std::optional<WindowDragSession> move_;
    // The handler's answer for the key being delivered.
    struct AskedKey {
        QKeyCombination combination;
        bool handled;
    };
    std::optional<AskedKey> askedKey_;
};

}  // namespace tolva
