/*
 * Draws one action as a button and works out the height its text needs. setItem() stores the
 * action and its category's colour, look() turns these and the hover and selection flags into
 * colours and opacity, and paintEvent() draws from that. heightForWidth() and paintEvent() wrap
 * the texts with the same function and fonts, so the space asked for matches the lines drawn.
 */
#include "palette/command_palette_tile.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

constexpr int kIconSize = 20;
constexpr int kCheckSize = 13;
constexpr int kRowSpacing = 6;
constexpr int kTitleLines = 2;

QFont titleFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont shortcutFont(const QFont& base) {
    QFont f = base;
    f.setFamily(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(10);
    return f;
}

// A title's or a shortcut's lines at this width, cut to two with an
// ellipsis (a shortcut marked "(unavailable)" takes a second line).
QStringList titleLines(const QString& title, const QFont& font, int width) {
    QStringList lines;
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it has to be set before textLength()
        // is read.
        line.setLineWidth(width);
        // The last permitted line gets all the remaining text, elided to the width. A title that
        // would need four lines thus gives its first line as wrapped and a second one ending in an
        // ellipsis, while a rest that fits stays whole.
        if (lines.size() == kTitleLines - 1) {
            const QString rest = title.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space left at the break.
        lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

CommandPaletteTile::CommandPaletteTile(QWidget* parent) : QAbstractButton(parent) {
    // Checkable lets setItem() expose the active state as checked. nextCheckState() is overridden
    // to do nothing, so a click does not toggle it; the state changes when a new item arrives.
    setCheckable(true);
    // A click on a tile must not take the keyboard away from the filter field.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void CommandPaletteTile::setItem(const CommandPaletteItem& item) {
    item_ = item;
    groupColor_ = TolvaTheme::color(item.category);
    setEnabled(item.isEnabled);
    setChecked(item.isActive);
    setToolTip(item.detail);
    setAccessibleName(item.title + QStringLiteral(", ") + item.shortcut);
    setAccessibleDescription(item.detail);
    update();
}

void CommandPaletteTile::setSelected(bool selected) {
    // An unchanged flag returns early and saves a repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

int CommandPaletteTile::heightForWidth(int width) const {
    // Very narrow widths still leave one pixel for the wrapping.
    const int textWidth = std::max(1, width - 2 * kInset);
    const QFontMetrics title(titleFont(font()));
    const int lines = int(titleLines(item_.title, titleFont(font()), textWidth).size());
    const QFontMetrics shortcut(shortcutFont(font()));
    const int shortcutLines = int(titleLines(item_.shortcut, shortcutFont(font()), textWidth).size());
    // Adds up the same vertical steps paintEvent() takes. With a title line spacing of 15 and a
    // shortcut height of 12, one line of each needs 9 + 20 + 6 + 15 + 6 + 12 + 9 = 77, so the
    // minimum of 80 applies; a second title line makes it 92. An empty text still counts as one
    // line.
    const int needed = kInset + kIconSize + kRowSpacing + std::max(1, lines) * title.lineSpacing() +
                       kRowSpacing + shortcut.height() +
                       (std::max(1, shortcutLines) - 1) * shortcut.lineSpacing() + kInset;
    return std::max(kMinimumHeight, needed);
}

CommandPaletteTile::Look CommandPaletteTile::look() const {
    Look l;
    // The active look is tested first and wins over this one, so an active tile does not change
    // under the pointer or the keyboard's choice.
    const bool lit = hovering_ || selected_;
    if (item_.isActive) {
        l.fill = withAlpha(groupColor_, 0.18);
        l.stroke = groupColor_;
        l.strokeWidth = 1.5;
        l.checkMark = true;
    } else if (lit) {
        l.fill = withAlpha(groupColor_, 0.10);
        l.stroke = withAlpha(groupColor_, 0.38);
    } else {
        l.fill = withAlpha(palette().color(QPalette::Button), 0.55);
        l.stroke = withAlpha(groupColor_, 0.16);
    }
    // Dimming is separate from the colours, so a disabled tile can still show that it is active.
    l.opacity = item_.isEnabled ? 1.0 : kDisabledOpacity;
    return l;
}

void CommandPaletteTile::paintEvent(QPaintEvent*) {
    const Look l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(l.opacity);

    // The border lies inside the tile's edge.
    const qreal half = l.strokeWidth / 2;
    // The pen is centred on its path. An active tile's 1.5 stroke moves the box in by 0.75 on each
    // side, which keeps the outer half of the line from being clipped.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath shape;
    shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
    p.fillPath(shape, l.fill);
    p.setPen(QPen(l.stroke, l.strokeWidth));
    p.drawPath(shape);
    // Hover and selection give the same fill and border, so this ring is what tells them apart.
    // Its radius shrinks with the 2 pixel inset, to 7, to run parallel to the border.
    if (selected_ && !item_.isActive) {
        // The keyboard's choice also carries a ring a little inside the border.
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(2, 2, -2, -2), kCornerRadius - 2, kCornerRadius - 2);
        p.setPen(QPen(withAlpha(groupColor_, 0.75), 1.5));
        p.drawPath(ring);
    }

    const qreal dpr = devicePixelRatioF();
    const int x = kInset;
    int y = kInset;
    const QColor iconColor = withAlpha(groupColor_, item_.isActive ? 1.0 : 0.82);
    p.drawImage(QRect(x, y, kIconSize, kIconSize),
                IconRegistry::image(item_.icon, QSize(kIconSize, kIconSize), iconColor, dpr));
    // The smaller mark is centred on the icon's row: (20 - 13) / 2 is 3 in integer division, so it
    // starts 3 pixels below the icon's top.
    if (l.checkMark) {
        p.drawImage(
            QRect(width() - kInset - kCheckSize, y + (kIconSize - kCheckSize) / 2, kCheckSize, kCheckSize),
            IconRegistry::image(QStringLiteral("checkmark.circle.fill"), QSize(kCheckSize, kCheckSize),
                                groupColor_, dpr));
    }
    // These steps of y must stay in line with the sum in heightForWidth(), or the text runs past
    // the tile's bottom.
    y += kIconSize + kRowSpacing;

    const int textWidth = width() - 2 * kInset;
    const QFont title = titleFont(font());
    const QFontMetrics titleMetrics(title);
    p.setFont(title);
    p.setPen(palette().color(QPalette::WindowText));
    for (const QString& line : titleLines(item_.title, title, textWidth)) {
        p.drawText(QRect(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }
    y += kRowSpacing;

    const QFont shortcut = shortcutFont(font());
    const QFontMetrics shortcutMetrics(shortcut);
    p.setFont(shortcut);
    p.setPen(withAlpha(palette().color(QPalette::WindowText), 0.55));
    for (const QString& line : titleLines(item_.shortcut, shortcut, textWidth)) {
        p.drawText(QRect(x, y, textWidth, shortcutMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += shortcutMetrics.lineSpacing();
    }
}

// look() reads the flag, so both hover handlers ask for a repaint.
void CommandPaletteTile::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CommandPaletteTile::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace tolva
