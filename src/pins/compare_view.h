#pragma once

#include <vector>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "common/i_float_controller.h"

class QToolButton;

namespace tolva {

// Two pictures side by side ("A" left, "B" right), each fitted into its half,
// with one zoom (1…8) and one pan shared by both, and a footer with the zoom
// buttons. Drag pans, a pinch, Ctrl+wheel (or Alt+wheel) and the keys "+"/"="
// and "-"/"_" zoom, "0" or a double click resets, Escape closes the window.
// The zoom and pan live as long as the view.
class CompareView final : public QWidget {
public:
    static constexpr double kMinimumZoom = 1;
    static constexpr double kMaximumZoom = 8;
    static constexpr double kZoomStep = 1.25;

    // The label of a half over its picture: the items come newest first, and
    // two pins of one kind would otherwise carry the same name.
    static QString paneLabel(int half, const QString& title);

    // Exactly two items.
    explicit CompareView(std::vector<ComparisonItem> items, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    double zoomStart() const { return zoomStart_; }
    QPointF pan() const { return pan_; }
    QPointF panStart() const { return panStart_; }

    void zoomIn();
    void zoomOut();
    // Multiplies the zoom (within its limits); at 1 the view is put back.
    void zoomBy(double factor);
    void reset();
    // A pinch in progress with its total magnification since it began, and
    // its end.
    void pinchChanged(double magnification);
    void pinchEnded();
    // A drag in progress with its translation since it began, and its end.
    void dragChanged(QPointF translation);
    void dragEnded();

    // The comparison area (everything above the footer), one half of it
    // (0 = A, 1 = B) and where that half's picture is drawn, in view
    // coordinates (the picture is clipped to its half).
    QRectF areaRect() const;
    QRectF halfRect(int half) const;
    QRectF imageRect(int half) const;

    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* resetButton() const { return reset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintHalf(QPainter& p, int half);

    std::vector<ComparisonItem> items_;
    double zoom_ = 1;
    double zoomStart_ = 1;
    QPointF pan_;
    QPointF panStart_;
    bool dragging_ = false;
    QPointF dragOrigin_;
    bool pinching_ = false;
    double pinchMagnification_ = 1;
    QWidget* footer_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* reset_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
};

}  // namespace tolva
