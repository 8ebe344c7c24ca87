/*
 * Lays out a rounded settings card and paints its background. The constructor stacks an icon tile
 * with the title, the content and an optional footer; paintEvent() draws the shadow, fill, tint
 * and outline behind them. Both rely on the same strip of 3 at the bottom, which the layout leaves
 * free and the painting gives to the shadow. One tint colours the tile, the card's fill and its
 * outline.
 */
#include "ui/settings_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/symbol_label.h"
#include "ui/tinted_gradient.h"

namespace tolva {
namespace {

// The icon tile: the tint with the subtle top-to-bottom shading the
// platform gives a single colour, the symbol in white.
class IconTile final : public QWidget {
public:
    IconTile(const QString& icon, const QColor& tint, QWidget* parent) : QWidget(parent), tint_(tint) {
        setFixedSize(24, 24);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolLabel(icon, 13, Qt::white, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, tint_.lighter(112));
        g.setColorAt(1, tint_.darker(108));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }

private:
    QColor tint_;
};

}  // namespace

SettingsCard::SettingsCard(const QString& title, const QString& icon, const QColor& tint,
                           const std::optional<QString>& footer, QWidget* content, QWidget* parent)
    : QFrame(parent), tint_(tint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 21);  // 3 pt more below for the shadow
    layout->setSpacing(13);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(9);
    titleRow->addWidget(new IconTile(icon, tint, this));
    auto* titleLabel = new QLabel(title, this);
    QFont font = titleLabel->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    if (content) layout->addWidget(content);
    // An empty string still makes a label; only an absent footer leaves footer_ null.
    if (footer) {
        footer_ = new QLabel(*footer, this);
        footer_->setWordWrap(true);
        QFont caption = footer_->font();
        caption.setPixelSize(11);
        footer_->setFont(caption);
        footer_->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(footer_);
    }
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 0, -1, -3);
    // A soft shadow 3 pt below.
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 4));
        // Each pass reaches one further out at the sides, and the overlapping passes add up
        // towards the middle. In a widget 100 high the card ends at 97, the first pass spans 4 to
        // 100 and the last 1 to 103, clipped at 100.
        p.drawRoundedRect(card.translated(0, 3).adjusted(-i, -i + 1, i, i), 14 + i, 14 + i);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    p.fillPath(shape, palette().color(QPalette::Base));
    p.fillPath(shape, tintedGradient(card, tint_, 0.055));
    p.setPen(QPen(withOpacity(tint_, 0.14), 1));
    p.setBrush(Qt::NoBrush);
    // A pen 1 wide straddles its path, so moving the path in by 0.5 keeps the line within the
    // card's edge; the radius shrinks by the same 0.5.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
}

}  // namespace tolva
