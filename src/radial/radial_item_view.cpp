/*
 * Works out an item's colours when its state changes and keeps them in members, so that painting
 * only reads them. The constructor and each real change of highlight go through
 * updateAppearance(), which ends by asking for a repaint. The stored item is not changed after
 * construction.
 */
#include "radial/radial_item_view.h"

#include <QPainter>

#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

// The symbol fills the circle less this on every side: 20 × 20 in 38 × 38.
constexpr int kSymbolInset = 9;

}  // namespace

RadialItemView::RadialItemView(RadialItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(item_.title);
    setEnabled(item_.enabled);
    updateAppearance();
}

void RadialItemView::setHighlighted(bool highlighted) {
    // The wheel calls this on all its items for each highlight change; those whose state stays the
    // same are neither restyled nor repainted.
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    updateAppearance();
}

void RadialItemView::updateAppearance() {
    ++appearanceUpdates_;
    const QColor accent = item_.accent();
    if (!item_.enabled) {
        fill_ = withAlpha(Qt::white, 0.035);
        border_ = withAlpha(Qt::white, 0.07);
        tint_ = withAlpha(Qt::white, 0.28);
        glow_ = 0;
    } else if (highlighted_) {
        fill_ = accent;
        border_ = withAlpha(Qt::white, 0.55);
        tint_ = Qt::white;
        glow_ = 0.45;
    } else {
        fill_ = withAlpha(accent, 0.18);
        border_ = withAlpha(accent, 0.40);
        tint_ = withAlpha(Qt::white, 0.95);
        glow_ = 0;
    }
    update();
}

void RadialItemView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_);
    // A one pixel pen straddles the outline, so half a pixel inwards keeps the border from being
    // clipped at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QRect symbol = rect().adjusted(kSymbolInset, kSymbolInset, -kSymbolInset, -kSymbolInset);
    const QImage image = IconRegistry::image(item_.icon, symbol.size(), tint_, devicePixelRatioF());
    if (!image.isNull()) p.drawImage(symbol, image);
}

}  // namespace tolva
