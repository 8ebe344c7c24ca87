#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "core/size.h"
#include "platform/scheduler.h"

class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace tolva {

class PinCanvasView;
class PinStatusLabel;
class PinToolbarView;
class WindowDragGesture;

// The root view of every pin panel: the canvas fills it, the toolbar sits in
// its top-left corner and a short status message shows in a pill near its
// bottom edge; all three are clipped to a rounded rectangle. Dragging empty
// image with the select tool moves the pin's window; over the pin's edges and
// corners the pointer shows the matching resize shape (the panel does the
// resizing).
class PinContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 10;
    static constexpr int kToolbarInset = 8;
    static constexpr int kStatusHeight = 22;
    static constexpr int kStatusMinimumWidth = 40;
    static constexpr int kStatusPadding = 16;
    static constexpr int kStatusBottomGap = 10;
    static constexpr int kStatusEdgeGap = 6;
    static constexpr double kFadeInSeconds = 0.12;
    static constexpr double kFadeOutSeconds = 0.2;

    // `image` is the pin's picture, `naturalSize` its size in points at 100 %.
    PinContentView(const QImage& image, Size naturalSize, IScheduler& scheduler, QWidget* parent = nullptr);
    ~PinContentView() override;

    PinCanvasView* canvas() const { return canvas_; }
    PinToolbarView* toolbar() const { return toolbar_; }
    // The status pill; null until the first message.
    PinStatusLabel* statusLabel() const { return statusLabel_; }
    WindowDragGesture* dragGesture() const { return dragGesture_.get(); }

    // Shows `text` for `duration` seconds; a newer message replaces it at once
    // and restarts the time.
    void showStatus(const QString& text, double duration);
    // Hides the message at once, without a fade.
    void clearStatus();
    bool isStatusShowing() const;

    // Places the canvas, the toolbar (as high as its rows need) and the pill.
    // Whoever changes what the toolbar shows calls it (the toolbar also asks
    // for it by itself).
    void layoutSubviews();

    // Sets the pointer shape for `point` in this view's coordinates.
    void updateCursor(QPointF point);
    // The same for where the pointer is now; the pin calls it after changes
    // that can alter the shape without a mouse movement (zoom, tool,
    // annotation mode, click-through, the end of text editing).
    void updateCursorAtMouseLocation();
    // The shape last set by updateCursor().
    const QCursor& currentCursor() const { return cursor_; }

    // Whether a press at `point` moves the pin's window: only with the select
    // tool, without Space held, without an open note editor, outside
    // click-through, and not on an annotation.
    bool allowsWindowDrag(QPointF point) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hideStatus();
    void layoutStatusLabel();
    void fadeStatus(double to, double seconds);
    void applyCursor(const QCursor& cursor);
    // The frame of the canvas's open text-note editor, in this view's
    // coordinates.
    std::optional<QRect> textEditorFrame() const;

    IScheduler& scheduler_;
    PinCanvasView* canvas_ = nullptr;
    PinToolbarView* toolbar_ = nullptr;
    PinStatusLabel* statusLabel_ = nullptr;
    QGraphicsOpacityEffect* statusOpacity_ = nullptr;
    QPointer<QPropertyAnimation> statusFade_;
    int statusTextWidth_ = 0;
    ScheduledTask statusTask_;
    ScheduledTask fadeOutEnd_;
    std::unique_ptr<WindowDragGesture> dragGesture_;
    QCursor cursor_;
};

}  // namespace tolva
