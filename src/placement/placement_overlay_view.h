#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "core/display_geometry.h"
#include "core/placement_preferences.h"
#include "core/placement_slot.h"
#include "core/point.h"

namespace tolva {

class PlacementOverlayView;
class PlacementWheelView;

// What an overlay view reports to the overlay that owns it.
class PlacementOverlayViewDelegate {
public:
    virtual ~PlacementOverlayViewDelegate() = default;
    // The view became the active one under the pointer.
    virtual void placementViewDidHover(PlacementOverlayView* view) = 0;
    // A zone was clicked in click mode: its frame (screen space) and display.
    virtual void placementViewDidSelect(PlacementOverlayView* view, const Rect& frame,
                                        const DisplayGeometry& display) = 0;
    // Escape, a right click or the cancel key.
    virtual void placementViewDidCancel(PlacementOverlayView* view) = 0;
};

// The content of one display's placement window: the wheel of nine zones at
// the pointer, the preview of the chosen zone and the hint at the bottom.
// The widget's coordinates start at the display's top-left corner, y down;
// every pointer position it works with is the global one in screen space.
class PlacementOverlayView final : public QWidget {
    Q_OBJECT
public:
    // The outer slots by direction: entry k belongs to k × 45°, counted
    // counter-clockwise from the positive x axis.
    static const std::array<PlacementSlot, 8> wheelSlots;
    static constexpr double kDeadZone = 18;
    static constexpr double kWheelSize = 168;
    static constexpr double kWheelRadius = 60;

    // `holdKeyDisplay`: the text of the held shortcut in hold mode; none in
    // click mode. `pointer`: the global pointer position in screen space.
    PlacementOverlayView(const DisplayGeometry& display, const PlacementPreferences& preferences,
                         std::optional<QString> holdKeyDisplay, bool applyOnClick,
                         std::function<Point()> pointer, QWidget* parent = nullptr);
    ~PlacementOverlayView() override;

    void setDelegate(PlacementOverlayViewDelegate* delegate) { delegate_ = delegate; }
    // The display as it was, drawn under everything where overlay windows
    // cannot be see-through.
    void setBackground(const QImage& image);

    const DisplayGeometry& display() const { return display_; }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    bool hasWheel() const { return wheel_ != nullptr; }
    std::optional<Point> wheelCenterGlobal() const { return wheelCenter_; }
    // The wheel's frame in this view's coordinates, when shown.
    std::optional<QRectF> wheelFrame() const;
    std::optional<PlacementSlot> selectedSlot() const { return selectedSlot_; }
    const std::optional<PlacementZone>& selectedZone() const { return selectedZone_; }
    const std::optional<Rect>& selectedFrame() const { return selectedFrame_; }
    const std::optional<QRectF>& previewRect() const { return previewRect_; }
    bool hasMovedBeyondDeadZone() const { return movedBeyondDeadZone_; }

    // Shows a fresh wheel centred on a global point.
    void presentWheel(Point global);
    // Follows the pointer at a global point: the direction from the wheel's
    // centre picks the slot.
    void track(Point global);
    // Back to the state of a view the pointer has never been on.
    void reset();
    // Mark active, show a wheel if there is none, follow the pointer and
    // report the hover when the view was not active before.
    void pointerStep();

    // The slot of a direction (y up): the sector boundaries lie at 22.5° +
    // n × 45°, a boundary belonging to the sector further from the x axis.
    static PlacementSlot slotForDirection(double dx, double dy);
    bool isUsable(PlacementSlot slot) const;

    QString hintText() const;
    QString helpText() const;
    // Where a label box of `boxSize` goes for a shade at `shade`: 8 points
    // inside its top-left corner, moved left or above near the view's edges.
    static QPointF labelOrigin(const QRectF& shade, QSizeF boxSize, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void select(PlacementSlot slot);
    void clearSelection(bool keepSlot);
    void cancel();
    QString zoneLabel() const;
    void drawShade(class QPainter& p, const QRectF& r);
    void drawLabel(QPainter& p, const QString& text, const QRectF& r);
    void drawInstructionHint(QPainter& p);

    DisplayGeometry display_;
    PlacementPreferences preferences_;
    std::optional<QString> holdKeyDisplay_;
    bool applyOnClick_;
    std::function<Point()> pointer_;
    PlacementOverlayViewDelegate* delegate_ = nullptr;

    bool active_ = false;
    PlacementWheelView* wheel_ = nullptr;
    std::optional<Point> wheelCenter_;
    bool movedBeyondDeadZone_ = false;
    std::optional<PlacementSlot> selectedSlot_;
    std::optional<PlacementZone> selectedZone_;
    std::optional<Rect> selectedFrame_;
    std::optional<QRectF> previewRect_;
    QImage background_;
};

}  // namespace tolva
