/*
 * Draws a ring of placement slots around the pointer on one display and turns the pointer's
 * direction into a zone preview. Mouse moves, enters and left presses run pointerStep, which puts
 * up a wheel if there is none and lets track choose a slot; select turns the slot into a zone, a
 * screen-space frame and a preview rectangle in widget coordinates. paintEvent draws from those
 * results, while the wheel is a child widget that paints from its own copy of the slot. Hover,
 * choice and cancel go to the delegate, and reset removes the wheel again.
 */
#include "placement/placement_overlay_view.h"

#include <cmath>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kItemDiameter = 24;
// Half of this, 18, equals kDeadZone: once the pointer has left the dead zone, coming back over
// the hub picks the centre slot. Change the two together.
constexpr double kHubDiameter = 36;
constexpr int kEscapeKey = Qt::Key_Escape;

const QString kSeparator = QStringLiteral("  \u00B7  ");

// There is no default label, so compilers can warn when a new slot has no symbol. A value outside
// the enum gives an empty name.
QString symbolName(PlacementSlot slot) {
    switch (slot) {
        case PlacementSlot::topLeft:
            return QStringLiteral("rectangle.inset.topleft.filled");
        case PlacementSlot::top:
            return QStringLiteral("rectangle.tophalf.filled");
        case PlacementSlot::topRight:
            return QStringLiteral("rectangle.inset.topright.filled");
        case PlacementSlot::left:
            return QStringLiteral("rectangle.lefthalf.filled");
        case PlacementSlot::center:
            return QStringLiteral("arrow.up.left.and.arrow.down.right");
        case PlacementSlot::right:
            return QStringLiteral("rectangle.righthalf.filled");
        case PlacementSlot::bottomLeft:
            return QStringLiteral("rectangle.inset.bottomleft.filled");
        case PlacementSlot::bottom:
            return QStringLiteral("rectangle.bottomhalf.filled");
        case PlacementSlot::bottomRight:
            return QStringLiteral("rectangle.inset.bottomright.filled");
    }
    return {};
}

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }

// Converting to an integer after rounding keeps decimals and exponents out of the label: 959.6 by
// 1079.5 reads 960 × 1080.
QString sizeText(const Rect& frame) {
    return QString::number(qint64(std::round(frame.width()))) + QStringLiteral(" \u00D7 ") +
           QString::number(qint64(std::round(frame.height())));
}

QFont systemFont(const QFont& base, QFont::Weight weight) {
    QFont f = base;
    // The model's points are the desktop's logical pixels.
    f.setPixelSize(12);
    f.setWeight(weight);
    return f;
}

}  // namespace

// The wheel: a disc with eight zone buttons around a hub. It never takes the
// pointer; the overlay view under it does.
class PlacementWheelView final : public QWidget {
public:
    PlacementWheelView(const PlacementOverlayView& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        // The wheel appears right under the pointer, so without this it would take the moves and
        // clicks that the view needs to choose a slot.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(int(PlacementOverlayView::kWheelSize), int(PlacementOverlayView::kWheelSize));
    }

    // The view writes this from select and clearSelection and then calls update(); setting it
    // alone repaints nothing.
    std::optional<PlacementSlot> selectedSlot;

    // Centre of the item at index i of wheelSlots (the wheel is y down, so
    // the positive angles point up).
    QPointF itemCenter(std::size_t i) const {
        // Index 2 gives a quarter turn: in the 168-wide wheel the centre is (84, 84), so that item
        // sits at (84, 24), straight above the hub.
        const double a = double(i) * 2 * kPi / double(PlacementOverlayView::wheelSlots.size());
        const QPointF c(width() / 2.0, height() / 2.0);
        return {c.x() + PlacementOverlayView::kWheelRadius * std::cos(a),
                c.y() - PlacementOverlayView::kWheelRadius * std::sin(a)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        const double r = PlacementOverlayView::kWheelRadius;
        p.setPen(QPen(white(0.08), 1));
        p.setBrush(black(0.58));
        // The disc's radius is 80, which leaves 4 on each side of the 168-wide widget. Items reach
        // out to 72 and a selected item's shadow to 78, so both stay on the disc.
        p.drawEllipse(c, r + 20, r + 20);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(white(0.1), 1));
        p.drawEllipse(c, r, r);
        const QColor accent = TolvaTheme::windowsNS();
        for (std::size_t i = 0; i < PlacementOverlayView::wheelSlots.size(); ++i) {
            // The spoke is drawn for a selected outer slot even when its zone is not usable. The
            // centre slot is not in wheelSlots and so gets none.
            if (selectedSlot && *selectedSlot == PlacementOverlayView::wheelSlots[i]) {
                p.setPen(QPen(withAlpha(accent, 0.65), 1));
                p.drawLine(c, itemCenter(i));
            }
        }
        // Items come after the spoke and the hub last, so that they cover its two ends.
        for (std::size_t i = 0; i < PlacementOverlayView::wheelSlots.size(); ++i)
            drawItem(p, PlacementOverlayView::wheelSlots[i], itemCenter(i), kItemDiameter, 11);
        drawItem(p, PlacementSlot::center, c, kHubDiameter, 16);
    }

private:
    void drawItem(QPainter& p, PlacementSlot slot, QPointF center, double diameter, double symbolSize) {
        // Asked at paint time from the view's preferences. A slot that is not usable keeps its dim
        // look even while it is selected.
        const bool enabled = owner_.isUsable(slot);
        const bool selected = selectedSlot && *selectedSlot == slot;
        const QColor accent = TolvaTheme::windowsNS();
        QColor background, border, tint;
        if (enabled && selected) {
            background = accent;
            border = white(0.55);
            tint = Qt::white;
            // The shadow: black at 0.35, 6 points of blur around the item.
            QRadialGradient shadow(center, diameter / 2 + 6);
            // The gradient stays at full strength up to the item's edge and fades outside it. For
            // a 24-wide item the edge lies at 12 / 18, about 0.67 of the gradient's radius.
            shadow.setColorAt(diameter / 2 / (diameter / 2 + 6), black(0.35));
            shadow.setColorAt(1, black(0));
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawEllipse(center, diameter / 2 + 6, diameter / 2 + 6);
        } else if (enabled) {
            background = white(0.12);
            border = white(0.16);
            tint = white(0.9);
        } else {
            background = white(0.035);
            border = white(0.07);
            tint = white(0.25);
        }
        p.setBrush(background);
        p.setPen(QPen(border, 1));
        // The pen is 1 wide and centred on the outline, so a radius smaller by 0.5 keeps the
        // border within the diameter.
        p.drawEllipse(center, diameter / 2 - 0.5, diameter / 2 - 0.5);
        const double inset = diameter * 0.22;
        const QRectF box(center.x() - diameter / 2 + inset, center.y() - diameter / 2 + inset,
                         diameter - 2 * inset, diameter - 2 * inset);
        // The symbol size wins while the inset box is larger: an outer item has a box of 13.44 and
        // a symbol of 11, the hub 20.16 and 16.
        const double side = std::min(box.width(), symbolSize);
        const QRectF icon(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        const qreal ratio = devicePixelRatioF();
        // The image is requested in device pixels and drawn into the logical rectangle, which
        // keeps it sharp on scaled displays. At a ratio of 1.5 a side of 11 needs 16.5 pixels,
        // rounded up to 17.
        const QImage image = IconRegistry::image(
            symbolName(slot), QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))), tint);
        p.drawImage(icon, image);
    }

    const PlacementOverlayView& owner_;
};

// Drawing and picking both index this array, so its order must follow the angles. slotForDirection
// also masks with 7, which needs exactly eight entries.
const std::array<PlacementSlot, 8> PlacementOverlayView::wheelSlots = {
    PlacementSlot::right, PlacementSlot::topRight,   PlacementSlot::top,    PlacementSlot::topLeft,
    PlacementSlot::left,  PlacementSlot::bottomLeft, PlacementSlot::bottom, PlacementSlot::bottomRight,
};

PlacementOverlayView::PlacementOverlayView(const DisplayGeometry& display,
                                           const PlacementPreferences& preferences,
                                           std::optional<QString> holdKeyDisplay, bool applyOnClick,
                                           std::function<Point()> pointer, QWidget* parent)
    : QWidget(parent),
      display_(display),
      preferences_(preferences),
      holdKeyDisplay_(std::move(holdKeyDisplay)),
      applyOnClick_(applyOnClick),
      pointer_(std::move(pointer)) {
    resize(int(std::round(display.frame.width())), int(std::round(display.frame.height())));
    // Without tracking, Qt sends moves only while a button is held, and the wheel could not follow
    // a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Place the focused window"));
    // helpText reads the member holdKeyDisplay_, which the initialiser list has already filled;
    // the constructor's parameter has been moved from by now.
    setAccessibleDescription(helpText());
}

PlacementOverlayView::~PlacementOverlayView() = default;

QString PlacementOverlayView::helpText() const {
    if (holdKeyDisplay_)
        return QStringLiteral("Move the pointer away from the center to choose a region. Release ") +
               *holdKeyDisplay_ + QStringLiteral(" to place the window; Escape cancels.");
    return QStringLiteral(
        "Move the pointer away from the center to choose a region. Click to apply. Press Escape to cancel.");
}

std::optional<QRectF> PlacementOverlayView::wheelFrame() const {
    if (!wheel_) return std::nullopt;
    return QRectF(wheel_->geometry());
}

// A slot without a zone, with a disabled zone or with an unusable rectangle fails here. select
// applies the same test, so a dimmed item gets no preview.
bool PlacementOverlayView::isUsable(PlacementSlot slot) const {
    const auto zone = preferences_.zone(slot);
    return zone && zone->isEnabled && zone->rect.isUsable();
}

PlacementSlot PlacementOverlayView::slotForDirection(double dx, double dy) {
    // Rounding halves away from zero puts each boundary in the sector further
    // from the x axis; the low three bits wrap -1 to 7.
    const long k = std::lround(std::atan2(dy, dx) / (kPi / 4));
    // atan2 gives k from -4 to 4. Straight down is -2, which the mask turns into 6, the bottom
    // slot; -4 and 4 both become 4, the left slot.
    return wheelSlots[std::size_t(k & 7)];
}

void PlacementOverlayView::presentWheel(Point global) {
    // The old wheel goes first and the pointer is cleared at once, because clearSelection below
    // would otherwise touch a deleted widget.
    delete wheel_;
    wheel_ = nullptr;
    wheelCenter_ = global;
    movedBeyondDeadZone_ = false;
    selectedSlot_.reset();
    clearSelection(false);
    // The view is the Qt parent and deletes the wheel with itself; wheel_ only refers to it. The
    // wheel starts with no slot, in line with the selection just cleared.
    wheel_ = new PlacementWheelView(*this, this);
    // The global point is y up, hence the subtraction from maxY. On a 1920 by 1080 display at the
    // origin, a pointer at (100, 1000) puts the wheel at (16, -4), with its top edge cut off.
    const double half = kWheelSize / 2;
    // Centred on the pointer, even where that leaves part of it off the
    // display.
    wheel_->move(int(std::round(global.x - display_.frame.minX() - half)),
                 int(std::round(display_.frame.maxY() - global.y - half)));
    wheel_->show();
    QWidget::update();
}

void PlacementOverlayView::track(Point global) {
    // There is no centre to measure from before presentWheel or after reset, so such a call
    // changes nothing.
    if (!wheelCenter_) return;
    const double dx = global.x - wheelCenter_->x;
    const double dy = global.y - wheelCenter_->y;
    const double d = std::hypot(dx, dy);
    // The flag stays set until the next presentWheel or reset. Moving 10 away from a fresh wheel
    // selects nothing, 30 to the right selects the right slot, and returning to 5 selects the
    // centre.
    if (d >= kDeadZone) movedBeyondDeadZone_ = true;
    if (!movedBeyondDeadZone_) {
        clearSelection(false);
        return;
    }
    select(d < kDeadZone ? PlacementSlot(PlacementSlot::center) : slotForDirection(dx, dy));
}

void PlacementOverlayView::select(PlacementSlot slot) {
    if (wheel_) {
        if (wheel_->selectedSlot != slot) {
            wheel_->selectedSlot = slot;
            wheel_->update();
        }
    }
    // The slot is recorded before its zone is checked, so a direction without a usable zone still
    // shows on the wheel.
    selectedSlot_ = slot;
    const auto zone = preferences_.zone(slot);
    if (zone && zone->isEnabled && zone->rect.isUsable()) {
        // The zone is laid out in the visible frame, but the widget covers the whole display, so
        // the offset below uses the display's full frame.
        const Rect frame = zone->rect.frame(display_.visibleFrame);
        if (frame.width() >= 1 && frame.height() >= 1) {
            const Rect local = frame.offsetBy(-display_.frame.minX(), -display_.frame.minY());
            // Flips y up into y down: on a display 1080 high, a local frame from 540 to 1080 has
            // its top at 0 and covers the upper half.
            const QRectF preview(local.minX(), double(height()) - local.maxY(), local.width(),
                                 local.height());
            // Moves within one sector give the same zone and rectangle, and then the view is not
            // repainted for each of them.
            const bool redraw = !(selectedZone_ && selectedZone_->slot == zone->slot && previewRect_ &&
                                  *previewRect_ == preview);
            selectedZone_ = zone;
            selectedFrame_ = frame;
            previewRect_ = preview;
            if (redraw) QWidget::update();
            return;
        }
    }
    // Reached when the zone is missing or disabled, or its frame is under 1 wide or high. The
    // preview of the previous slot must go, while the new slot stays marked.
    clearSelection(true);
}

// Zone, frame and preview are dropped together, because the painting and click code expects them
// to be set as a group. keepSlot leaves the direction marked here and on the wheel.
void PlacementOverlayView::clearSelection(bool keepSlot) {
    // Read before the resets, so that clearing an already empty selection asks for no repaint.
    const bool hadSelection = selectedZone_ || previewRect_ || selectedSlot_;
    selectedZone_.reset();
    selectedFrame_.reset();
    previewRect_.reset();
    if (!keepSlot) {
        selectedSlot_.reset();
        if (wheel_ && wheel_->selectedSlot) {
            wheel_->selectedSlot.reset();
            wheel_->update();
        }
    }
    if (hadSelection) QWidget::update();
}

// Clearing the centre makes later track calls do nothing, and clearing active_ reduces painting to
// the background. The next pointerStep builds a new wheel and reports a hover again.
void PlacementOverlayView::reset() {
    active_ = false;
    delete wheel_;
    wheel_ = nullptr;
    wheelCenter_.reset();
    movedBeyondDeadZone_ = false;
    selectedSlot_.reset();
    clearSelection(false);
    QWidget::update();
}

// The position comes from pointer_, not from the event, so it is in the same global space as the
// wheel's centre. Without that callback a default Point is used.
void PlacementOverlayView::pointerStep() {
    const bool wasActive = active_;
    active_ = true;
    const Point at = pointer_ ? pointer_() : Point{};
    if (!wheel_) presentWheel(at);
    // A wheel presented just above has its centre at this very point, so the distance is 0 and
    // nothing is selected yet.
    track(at);
    // The hover is reported once per activation and last, when the wheel and the selection are
    // already up to date for the delegate.
    if (!wasActive) {
        QWidget::update();
        if (delegate_) delegate_->placementViewDidHover(this);
    }
}

void PlacementOverlayView::mouseMoveEvent(QMouseEvent*) { pointerStep(); }

void PlacementOverlayView::enterEvent(QEnterEvent*) { pointerStep(); }

void PlacementOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        cancel();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Takes the keyboard focus so that Escape reaches keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    // Runs before the selection is read, so the click applies to where the pointer is now even if
    // no move came first.
    pointerStep();
    // A click on a fresh wheel or toward an unusable zone has no selection and reports nothing.
    if (applyOnClick_ && selectedZone_ && selectedFrame_ && delegate_)
        delegate_->placementViewDidSelect(this, *selectedFrame_, display_);
}

void PlacementOverlayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == kEscapeKey) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Accepting stops the event from travelling on to a parent; the right press itself has already
// cancelled.
void PlacementOverlayView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// The view's own state stays as it is; the delegate decides what follows.
void PlacementOverlayView::cancel() {
    if (delegate_) delegate_->placementViewDidCancel(this);
}

// Needs both a selected zone and a selected frame; the callers check them first, since reading an
// empty optional is undefined.
QString PlacementOverlayView::zoneLabel() const {
    return selectedZone_->displayName() + kSeparator + sizeText(*selectedFrame_);
}

QString PlacementOverlayView::hintText() const {
    const QString action = holdKeyDisplay_
                               ? QStringLiteral("Release ") + *holdKeyDisplay_ + QStringLiteral(" to apply")
                               : QStringLiteral("Click to apply");
    if (selectedZone_ && selectedFrame_)
        return zoneLabel() + kSeparator + action + kSeparator + QStringLiteral("Esc to cancel");
    // One usable zone is enough to invite a move. This text also shows while the pointer is toward
    // an unusable slot.
    for (const PlacementZone& z : preferences_.zones)
        if (z.isEnabled && z.rect.isUsable())
            return QStringLiteral("Move slightly to choose a zone  \u00B7  Esc to cancel");
    return QStringLiteral("No placement zones enabled  \u00B7  Esc to cancel");
}

QPointF PlacementOverlayView::labelOrigin(const QRectF& r, QSizeF box, const QRectF& bounds) {
    double x = r.left() + 8;
    double y = r.top() + 8;
    // With bounds 1920 wide, a shade starting at 1800 and a box 200 wide, 1808 would overrun, so x
    // becomes 1712. The max keeps the left margin when the box is wider than the view.
    if (x + box.width() > bounds.right() - 8)
        x = std::max(bounds.left() + 8, bounds.right() - box.width() - 8);
    // The box moves to 6 above the shade: with bounds 1080 high, a shade top of 1060 and a box 24
    // high give 1030.
    if (y + box.height() > bounds.bottom() - 8) y = std::max(bounds.top() + 8, r.top() - box.height() - 6);
    return {x, y};
}

void PlacementOverlayView::setBackground(const QImage& image) {
    background_ = image;
    QWidget::update();
}

void PlacementOverlayView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the pixels with transparency; blending a transparent colour over them
    // would leave the old picture. SourceOver must be back before the translucent drawing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!background_.isNull()) p.drawImage(QRectF(rect()), background_);
    if (!active_) return;
    p.setRenderHint(QPainter::Antialiasing);
    // The hint is drawn after the shade and stays readable where they overlap. The wheel, as a
    // child widget, is painted above both.
    if (previewRect_ && selectedZone_ && selectedFrame_) drawShade(p, *previewRect_);
    drawInstructionHint(p);
}

void PlacementOverlayView::drawShade(QPainter& p, const QRectF& r) {
    const QColor accent = TolvaTheme::windowsNS();
    p.save();
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, withAlpha(accent, 0.24));
    p.strokePath(path, QPen(withAlpha(accent, 0.95), 2));
    QPainterPath inner;
    // Inset by 2 with a radius of 4 instead of 6, so the light inner line runs parallel to the
    // outer corners.
    inner.addRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
    p.strokePath(inner, QPen(white(0.25), 1));
    p.restore();
    drawLabel(p, zoneLabel(), r);
}

void PlacementOverlayView::drawLabel(QPainter& p, const QString& text, const QRectF& r) {
    const QFont font = systemFont(this->font(), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    // The added 16 and 8 are twice the margins of 8 and 4 taken off again for the text below;
    // change them together or the text is cut.
    const QSizeF box(textSize.width() + 16, textSize.height() + 8);
    const QPointF origin = labelOrigin(r, box, QRectF(rect()));
    const QRectF boxRect(origin, box);
    QPainterPath path;
    path.addRoundedRect(boxRect, 5, 5);
    p.fillPath(path, black(0.72));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(boxRect.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void PlacementOverlayView::drawInstructionHint(QPainter& p) {
    const QString text = hintText();
    const QFont font = systemFont(this->font(), QFont::Medium);
    const QFontMetricsF metrics(font);
    // The 22 and 12 are again twice the text margins, 11 and 6. The width follows the text, so a
    // long hint on a narrow view overhangs equally on both sides.
    const QSizeF pill(metrics.horizontalAdvance(text) + 22, metrics.height() + 12);
    const QRectF box((width() - pill.width()) / 2, height() - pill.height() - 26, pill.width(),
                     pill.height());
    const QColor accent = TolvaTheme::windowsNS();
    // Black blended 18 % toward the accent.
    QColor fill = QColor::fromRgbF(float(accent.redF() * 0.18), float(accent.greenF() * 0.18),
                                   float(accent.blueF() * 0.18), 0.7f);
    QPainterPath path;
    path.addRoundedRect(box, 7, 7);
    p.fillPath(path, fill);
    p.strokePath(path, QPen(withAlpha(accent, 0.38), 1));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box.adjusted(11, 6, -11, -6), Qt::AlignCenter, text);
}

}  // namespace tolva
