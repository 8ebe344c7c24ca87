#pragma once

#include <QWidget>

#include "core/placement_rect.h"

namespace tolva {

// A miniature screen: thirds drawn faintly, the zone filled in the windows
// colour at its place (clamped, at least 2 pt on each side).
class PlacementZonePreview final : public QWidget {
public:
    explicit PlacementZonePreview(QWidget* parent = nullptr);
    void setRect(const PlacementRect& rect);
    // Where the zone is drawn in a preview of `size`.
    static QRectF zoneArea(const PlacementRect& rect, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PlacementRect rect_ = PlacementRect::full;
};

}  // namespace tolva
