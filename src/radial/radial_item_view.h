#pragma once

#include <QColor>
#include <QWidget>

#include "radial/radial_item.h"

namespace tolva {

// One round item of the wheel: the action's symbol in a circle tinted by the
// action's category, bright while highlighted. A disabled item stays dim even
// under the pointer.
class RadialItemView final : public QWidget {
    Q_OBJECT
public:
    explicit RadialItemView(RadialItem item, QWidget* parent = nullptr);

    const RadialItem& item() const { return item_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // The look of the current state.
    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    QColor symbolTint() const { return tint_; }
    // The opacity of the accent glow around the circle (0: none).
    double glowOpacity() const { return glow_; }
    // How many times the look was worked out (restyling is kept to changes).
    int appearanceUpdates() const { return appearanceUpdates_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAppearance();

    RadialItem item_;
    bool highlighted_ = false;
    QColor fill_, border_, tint_;
    double glow_ = 0;
    int appearanceUpdates_ = 0;
};

}  // namespace tolva
