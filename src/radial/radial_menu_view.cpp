/*
 * Lays out and paints the wheel from items, a centre and a radius fixed at construction. Child
 * widgets draw the item circles and the centre, while paintEvent() draws what lies beneath them,
 * from the backdrop to the glow and the hint. Positions are worked out with y up and pass through
 * toWidget() just before use, in layout and painting alike. setHighlighted() keeps the item views,
 * the centre view and the index read by paintEvent() in step.
 */
#include "radial/radial_menu_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include "radial/radial_center_view.h"
#include "radial/radial_geometry.h"
#include "radial/radial_item_view.h"
#include "support/rounded_window.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

// How far the glow of a highlighted item spreads beyond its circle.
constexpr double kGlowRadius = 10;
// Equal to the glow_ of a highlighted RadialItemView but a separate constant, so change both
// together.
constexpr double kGlowOpacity = 0.45;
// The hint's distance from the bottom edge.
constexpr double kHintBottom = 30;

}  // namespace

const QString RadialMenuView::hint = QStringLiteral("Release Ctrl+Alt to run  \u2022  Esc cancels");

RadialMenuView::RadialMenuView(QSize size, std::vector<RadialItem> items, Point center, double radius,
                               QWidget* parent)
    : QWidget(parent), items_(std::move(items)), center_(center), radius_(radius) {
    centerView_ = new RadialCenterView(this);
    // One view per item in the same order, so an index means the same item in both vectors. As
    // children they are deleted with this widget.
    for (const RadialItem& item : items_) itemViews_.push_back(new RadialItemView(item, this));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Action wheel"));
    resize(size);
    // Qt holds back a hidden widget's resize event until it is shown, so the first layout is made
    // directly.
    layoutViews();
}

// Depends on the current height: in a widget 1080 high, y 100 becomes 980. A resize therefore has
// to lay out the children again.
QPointF RadialMenuView::toWidget(Point p) const { return {p.x, height() - p.y}; }

void RadialMenuView::setHighlighted(std::optional<int> index) {
    highlighted_ = index;
    for (std::size_t i = 0; i < itemViews_.size(); ++i)
        itemViews_[i]->setHighlighted(index && *index == int(i));
    // An index out of range lights no item and empties the centre; paintEvent() makes the same
    // test before it reads items_.
    const bool inRange = index && *index >= 0 && *index < int(items_.size());
    centerView_->update(inRange ? std::optional<RadialItem>(items_[std::size_t(*index)]) : std::nullopt);
    update();
}

void RadialMenuView::setBackground(const QImage& image) {
    background_ = image;
    update();
}

void RadialMenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void RadialMenuView::layoutViews() {
    const QPointF c = toWidget(center_);
    const double half = RadialGeometry::kCenterSize / 2;
    centerView_->setGeometry(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half).toRect());
    const int n = int(items_.size());
    for (int i = 0; i < n; ++i) {
        const QPointF at = toWidget(RadialGeometry::itemCenter(center_, radius_, i, n));
        const double s = RadialGeometry::kItemSize / 2;
        itemViews_[std::size_t(i)]->setGeometry(QRectF(at.x() - s, at.y() - s, 2 * s, 2 * s).toRect());
    }
}

void RadialMenuView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!background_.isNull()) {
        p.drawImage(rect(), background_);
    } else {
        RoundedWindow::clearToTransparent(p, rect());
    }
    p.fillRect(rect(), withAlpha(Qt::black, 0.18));

    const QPointF c = toWidget(center_);
    const double disc = radius_ + RadialGeometry::kDiscMargin;
    p.setPen(QPen(withAlpha(Qt::white, 0.08), 1));
    p.setBrush(withAlpha(Qt::black, 0.58));
    p.drawEllipse(c, disc, disc);
    p.setPen(QPen(withAlpha(Qt::white, 0.07), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, radius_, radius_);

    const int n = int(items_.size());
    if (highlighted_ && *highlighted_ >= 0 && *highlighted_ < n) {
        const RadialItem& item = items_[std::size_t(*highlighted_)];
        const QPointF end = toWidget(RadialGeometry::itemCenter(center_, radius_, *highlighted_, n));
        p.setPen(QPen(withAlpha(item.accent(), 0.65), 1));
        p.drawLine(c, end);
        // A disabled item gets the line but no glow.
        if (item.enabled) {
            // The glow around the highlighted circle, under it.
            const double inner = RadialGeometry::kItemSize / 2;
            QRadialGradient glow(end, inner + kGlowRadius);
            // The gradient spans 19 + 10 = 29 from the item's centre. Its first stop, at 19 / 29
            // or about 0.66, puts the full glow at the circle's edge, from where it fades to
            // nothing.
            glow.setColorAt(inner / (inner + kGlowRadius), withAlpha(item.accent(), kGlowOpacity));
            glow.setColorAt(1, withAlpha(item.accent(), 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(end, inner + kGlowRadius, inner + kGlowRadius);
        }
    }

    QFont hintFont = font();
    hintFont.setPixelSize(11);
    hintFont.setWeight(QFont::Medium);
    const QFontMetricsF metrics(hintFont);
    const double w = metrics.horizontalAdvance(hint);
    const double h = metrics.height();
    p.setFont(hintFont);
    p.setPen(withAlpha(Qt::white, 0.7));
    p.drawText(QRectF((width() - w) / 2, height() - kHintBottom - h, w + 1, h),
               Qt::AlignCenter | Qt::TextSingleLine, hint);
}

}  // namespace tolva
