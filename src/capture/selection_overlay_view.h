#pragma once

#include <optional>

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "capture/selection_overlay_view_delegate.h"
#include "core/display_geometry.h"
#include "platform/screen_grabber.h"

namespace tolva {

// Covers one display: draws its frozen image dimmed, the selection undimmed
// with an outline and its size in pixels, a crosshair at the pointer and an
// instruction hint, and turns mouse and key input into the delegate's four
// calls. Coordinates are the widget's: origin at the display's top-left, y
// down, in points.
class SelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    SelectionOverlayView(const DisplayGeometry& display, const QImage& image, QWidget* parent = nullptr);

    // How much black the frozen screen is painted under outside the
    // selection.
    static constexpr double kShade = 0.55;

    const DisplayGeometry& display() const { return display_; }
    void setDelegate(SelectionOverlayViewDelegate* delegate) { delegate_ = delegate; }
    SelectionOverlayViewDelegate* delegate() const { return delegate_; }
    void setAllowsWindowClick(bool allows) { allowsWindowClick_ = allows; }
    bool allowsWindowClick() const { return allowsWindowClick_; }
    void setInstructionText(const QString& text);
    const QString& instructionText() const { return instructionText_; }

    std::optional<QRectF> selectionRect() const { return selection_; }
    std::optional<QPointF> anchorPoint() const { return anchor_; }
    std::optional<QPointF> cursorPoint() const { return cursor_; }
    bool isDragging() const { return dragging_; }
    // Image pixels per point, across and down.
    QSizeF pixelScale() const { return pixelScale_; }

    // Forgets the anchor and the selection (another display started a drag).
    void clearSelection();
    // Reports the selection when it is at least the minimum size.
    bool confirmCurrentSelection();

    // The readout of a selection's size in image pixels, as in "1280 × 720",
    // and where its box goes.
    QString sizeReadoutText(const QRectF& selection) const;
    QRectF sizeReadoutBox(const QRectF& selection) const;
    QRectF instructionHintBox() const;

    // The instruction hint of a view `viewWidth` points wide showing `text`
    // (nothing under it), as its paint draws it over the frozen screen:
    // premultiplied ARGB in device pixels at `devicePixelRatio`, its top-left
    // at `at` (device pixels of the view). A capture lays it over the screen
    // it darkens, so that an overlay's first frame is whole before the
    // view's own paint, which draws the same, lands.
    static QImage instructionHintMark(double viewWidth, double devicePixelRatio, const QString& text,
                                      QPoint* at);
    // The crosshair of a view `viewSize` points large with the pointer at
    // `pointer` (device pixels of the view), as its paint draws it over the
    // frozen screen, in pieces a capture lays over the screen it darkens:
    // each line's run away from the crossing as one row (or column) of
    // pixels repeated, and the crossing itself. None when the pointer is
    // outside the view.
    static std::vector<GrabShade::Piece> crosshairPieces(QSize viewSize, double devicePixelRatio,
                                                         QPoint pointer);
    // Where the pointer is, as the view first shows it (its crosshair), in
    // the view's coordinates; outside it, no crosshair.
    void setPointer(QPointF point);
    // The hint's text of a view that allows window clicks or not.
    static QString instructionTextFor(bool allowsWindowClick);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    // Nothing here shows the focus: no repaint of a display-sized view when
    // it comes or goes (the default repaints the whole widget).
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
    void leaveEvent(QEvent* event) override;

private:
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    bool boundsContain(QPointF p) const;
    QPointF clamped(QPointF p) const;
    void beginDrag(QPointF position);
    void updateSelection(std::optional<QRectF> rect);
    void updateCursor(std::optional<QPointF> point);
    void invalidateAround(const QRectF& selection);
    void invalidateStrips(QPointF point);
    void cancel();

    void drawSnapshot(QPainter& p, const QRectF& area) const;
    void drawSizeReadout(QPainter& p, const QRectF& selection) const;
    static void drawCrosshair(QPainter& p, QSizeF size, QPointF at);
    static QRectF hintBox(double viewWidth, const QString& text);
    static void drawHint(QPainter& p, const QRectF& box, const QString& text);

    DisplayGeometry display_;
    SelectionOverlayViewDelegate* delegate_ = nullptr;
    std::optional<QRectF> selection_;
    bool allowsWindowClick_ = false;
    QString instructionText_;
    // Painted from the capture itself: a pixmap copy would cost a display-
    // sized buffer of fresh memory before the first frame.
    QImage snapshot_;
    QSizeF pixelScale_;
    std::optional<QPointF> anchor_;
    bool dragging_ = false;
    std::optional<QPointF> cursor_;
};

}  // namespace tolva
