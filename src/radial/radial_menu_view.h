#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "core/point.h"
#include "radial/radial_item.h"

namespace tolva {

class RadialCenterView;
class RadialItemView;

// The content of the wheel's panel, one screen large: the dimmed screen, the
// disc and ring, the items around the centre, the line to the highlighted
// item and the hint at the bottom. `center` is in the wheel's own space:
// from the screen's bottom-left corner, y up.
class RadialMenuView final : public QWidget {
    Q_OBJECT
public:
    static const QString hint;

    RadialMenuView(QSize size, std::vector<RadialItem> items, Point center, double radius,
                   QWidget* parent = nullptr);

    const std::vector<RadialItem>& items() const { return items_; }
    Point center() const { return center_; }
    double radius() const { return radius_; }
    const std::vector<RadialItemView*>& itemViews() const { return itemViews_; }
    RadialCenterView* centerView() const { return centerView_; }
    std::optional<int> highlighted() const { return highlighted_; }

    void setHighlighted(std::optional<int> index);
    // The screen as it was, painted under the wheel where windows cannot be
    // see-through.
    void setBackground(const QImage& image);

    // A point of the wheel's space in widget coordinates (y down).
    QPointF toWidget(Point p) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutViews();

    std::vector<RadialItem> items_;
    Point center_;
    double radius_;
    std::vector<RadialItemView*> itemViews_;
    RadialCenterView* centerView_;
    std::optional<int> highlighted_;
    QImage background_;
};

}  // namespace tolva
