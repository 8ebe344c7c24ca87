/*
 * Shows two images side by side for comparison, with a footer of zoom controls. Both halves share
 * a single zoom and pan, so they move together. Buttons, keys, wheel, drag and pinch change those
 * values and ask for a repaint, which works out the geometry afresh from areaRect() through
 * halfRect() to imageRect(). zoomStart_ and panStart_ hold the values a running pinch or drag
 * builds on; they are brought up to date when it ends, and zoomStart_ also after each button, key
 * or wheel zoom.
 */
#include "pins/compare_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "pins/wheel_zoom.h"
#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// The zoom at or below which a pinch or a zoom-out puts the view back.
constexpr double kResetZoom = 1.01;
constexpr double kBadgeInset = 10;

QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QToolButton* footerButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    // Without focus of its own, a clicked button leaves the keyboard with the view, so the zoom
    // keys go on working.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A capsule with `text` at `origin` (its top-left corner), or with its
// top-right corner there when `fromRight`; the text is elided to `maxWidth`.
void drawBadge(QPainter& p, const QString& text, const QFont& font, QPointF corner, bool fromRight,
               const QColor& fill, const QColor& ink, double maxWidth) {
    const QFontMetricsF fm(font);
    const double padX = 8, padY = 4;
    // The capsule is measured from the elided text, so a short title gets a short one. The padding
    // takes 16 px of the allowed width, and the lower bound of 0 covers a half narrower than that.
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(maxWidth - 2 * padX, 0.0));
    const QSizeF size(fm.horizontalAdvance(shown) + 2 * padX, fm.height() + 2 * padY);
    const QRectF box(fromRight ? QPointF(corner.x() - size.width(), corner.y()) : corner, size);
    QPainterPath capsule;
    // A corner radius of half the height makes the ends fully round.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, fill);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace

CompareView::CompareView(std::vector<ComparisonItem> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    setMinimumSize(680, 420);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The keys of the hint reach the view wherever the window was clicked.
    setFocusPolicy(Qt::StrongFocus);

    footer_ = new QWidget(this);
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);

    const QColor video = TolvaTheme::video();
    auto* symbol = new QLabel(footer_);
    symbol->setPixmap(QPixmap::fromImage(IconRegistry::image(
        QStringLiteral("arrow.up.left.and.arrow.down.right"), QSize(14, 14), video, devicePixelRatioF())));
    auto* hint = new QLabel(
        QStringLiteral("Drag to pan \u00B7 Ctrl+scroll or \u2212 / + to zoom \u00B7 double-click to reset"),
        footer_);
    hint->setFont(sized(hint->font(), 11, QFont::Normal));
    QPalette secondary = hint->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    hint->setPalette(secondary);

    zoomOut_ = footerButton(footer_);
    zoomOut_->setIcon(IconRegistry::icon(QStringLiteral("minus.magnifyingglass"), video));
    zoomOut_->setToolTip(QStringLiteral("Zoom out"));
    reset_ = footerButton(footer_);
    reset_->setText(QStringLiteral("Reset"));
    QPalette windows = reset_->palette();
    windows.setColor(QPalette::ButtonText, TolvaTheme::windows());
    reset_->setPalette(windows);
    zoomIn_ = footerButton(footer_);
    zoomIn_->setIcon(IconRegistry::icon(QStringLiteral("plus.magnifyingglass"), video));
    zoomIn_->setToolTip(QStringLiteral("Zoom in"));

    row->addWidget(symbol);
    row->addWidget(hint);
    row->addStretch(1);
    row->addSpacing(8);
    row->addWidget(zoomOut_);
    row->addWidget(reset_);
    row->addWidget(zoomIn_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch keeps the space above the footer empty; the images are painted there by the view
    // itself, not by child widgets.
    column->addStretch(1);
    column->addWidget(footer_);

    connect(zoomOut_, &QToolButton::clicked, this, [this] { zoomOut(); });
    connect(reset_, &QToolButton::clicked, this, [this] { reset(); });
    connect(zoomIn_, &QToolButton::clicked, this, [this] { zoomIn(); });
}

void CompareView::zoomIn() {
    zoom_ = std::min(zoom_ * kZoomStep, kMaximumZoom);
    // A later pinch multiplies zoomStart_, so it has to follow, or the pinch would jump back to
    // the zoom before this step.
    zoomStart_ = zoom_;
    update();
}

void CompareView::zoomOut() {
    zoom_ = std::max(zoom_ / kZoomStep, kMinimumZoom);
    zoomStart_ = zoom_;
    // Near the fitted size the view goes back to exactly 1, and reset() clears the pan as well, so
    // the images end up centred.
    if (zoom_ <= kResetZoom) reset();
    update();
}

void CompareView::zoomBy(double factor) {
    // A factor of 1 must stop here: at zoom 1 the test below would otherwise reset the view and
    // throw away the user's pan.
    if (factor == 1) return;
    zoom_ = std::clamp(zoom_ * factor, kMinimumZoom, kMaximumZoom);
    zoomStart_ = zoom_;
    if (zoom_ <= kResetZoom) reset();
    update();
}

// Zoom 1 means fitted to the half, not one image pixel per screen pixel. The start values are
// reset too, so that the next pinch or drag builds on the centred view.
void CompareView::reset() {
    zoom_ = zoomStart_ = 1;
    pan_ = panStart_ = QPointF();
    update();
}

// `magnification` is the total since the pinch began, so it multiplies zoomStart_ and not the
// current zoom. From a start of 2, totals of 1.1 and then 1.2 give 2.2 and 2.4, limits allowing.
void CompareView::pinchChanged(double magnification) {
    zoom_ = std::clamp(zoomStart_ * magnification, kMinimumZoom, kMaximumZoom);
    update();
}

void CompareView::pinchEnded() {
    zoomStart_ = zoom_;
    // Done at the end and not during the pinch, so that fingers passing through the fitted size do
    // not lose the pan on the way.
    if (zoom_ <= kResetZoom) reset();
    update();
}

// `translation` is measured from where the button went down. With panStart_ at x = 10,
// translations of 5 and then 8 give 15 and 18; adding them to pan_ itself would count the first
// one twice.
void CompareView::dragChanged(QPointF translation) {
    pan_ = panStart_ + translation;
    update();
}

void CompareView::dragEnded() { panStart_ = pan_; }

QRectF CompareView::areaRect() const {
    // While the footer is not visible, the area takes the whole height of the view.
    const int footerTop = footer_->isVisible() ? footer_->geometry().top() : height();
    return QRectF(0, 0, width(), std::max(footerTop, 0));
}

QRectF CompareView::halfRect(int half) const {
    const QRectF area = areaRect();
    // The two halves share the width less a 1-point line between them.
    const double w = std::max((area.width() - 1) / 2, 0.0);
    return QRectF(half == 0 ? area.left() : area.left() + w + 1, area.top(), w, area.height());
}

QRectF CompareView::imageRect(int half) const {
    const QRectF box = halfRect(half);
    const QImage& image = items_.at(std::size_t(half)).image;
    // An empty rectangle at the centre, which also avoids dividing by the zero size of a null
    // image.
    if (image.isNull() || box.isEmpty()) return QRectF(box.center(), QSizeF());
    // The smaller ratio lets the whole image fit. In a 340 × 400 half, a 1000 × 500 image has the
    // ratios 0.34 and 0.8, so it is drawn 340 × 170 at zoom 1 and 680 × 340 at zoom 2. Each image
    // has its own fit, so two of different sizes still fill their halves.
    const double fit = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * fit * zoom_, image.height() * fit * zoom_);
    const QPointF centre = box.center() + pan_;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void CompareView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor video = TolvaTheme::video();
    p.fillRect(rect(), palette().color(QPalette::Window));
    QLinearGradient wash(rect().topLeft(), rect().bottomRight());
    wash.setColorAt(0, withAlpha(video, 0.07));
    wash.setColorAt(0.5, withAlpha(video, 0.0245));
    wash.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), wash);

    const QRectF area = areaRect();
    p.fillRect(area, withAlpha(Qt::black, 0.88));
    // paintHalf() indexes the items without a check, so any other number of them leaves just the
    // dark backdrop.
    if (items_.size() != 2) return;
    for (int half = 0; half < 2; ++half) paintHalf(p, half);
}

// For half 0, "Window" becomes "Newer window"; an empty title stays empty. Nothing here compares
// dates: the caller has to pass the newer item first.
QString CompareView::paneLabel(int half, const QString& title) {
    if (title.isEmpty()) return title;
    return (half == 0 ? QStringLiteral("Newer ") : QStringLiteral("Older ")) + title.at(0).toLower() + title.mid(1);
}

void CompareView::paintHalf(QPainter& p, int half) {
    const QRectF box = halfRect(half);
    p.save();
    // Keeps a zoomed or panned image from spilling into the other half; the clip lasts until
    // restore().
    p.setClipRect(box);
    p.fillRect(box, withAlpha(Qt::black, 0.92));
    // Enlarged pixels stay sharp.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const ComparisonItem& item = items_[std::size_t(half)];
    if (!item.image.isNull()) p.drawImage(imageRect(half), item.image, QRectF(item.image.rect()));

    // Switched on after the image is drawn, for the round ends of the badges.
    p.setRenderHint(QPainter::Antialiasing);
    const QString letter = half == 0 ? QStringLiteral("A") : QStringLiteral("B");
    // The letter sits at the top left and the title at the top right. The title may take the width
    // of the half less 60 px, so 280 px in a half of 340, and is elided beyond that.
    drawBadge(p, letter, sized(font(), 11, QFont::Bold), box.topLeft() + QPointF(kBadgeInset, kBadgeInset),
              false, withAlpha(TolvaTheme::video(), 0.78), Qt::white, box.width());
    // The title keeps clear of the letter badge.
    drawBadge(p, paneLabel(half, item.title), sized(font(), 10, QFont::Medium),
              QPointF(box.right() - kBadgeInset, box.top() + kBadgeInset), true, withAlpha(Qt::black, 0.58),
              withAlpha(Qt::white, 0.8), box.width() - 3 * kBadgeInset - 30);
    p.restore();
}

void CompareView::mousePressEvent(QMouseEvent* event) {
    // A drag starts only with the left button and over the images; presses elsewhere, the footer's
    // empty space included, get the default handling.
    if (event->button() != Qt::LeftButton || !areaRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    dragOrigin_ = event->position();
    event->accept();
}

void CompareView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    dragChanged(event->position() - dragOrigin_);
}

void CompareView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    // The release may lie beyond the last reported move, so its position is applied before the pan
    // is made the start of the next drag.
    dragChanged(event->position() - dragOrigin_);
    dragEnded();
    dragging_ = false;
}

void CompareView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && areaRect().contains(event->position())) {
        // The release that follows a double-click then finds no drag and leaves the reset view as
        // it is.
        dragging_ = false;
        reset();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CompareView::keyPressEvent(QKeyEvent* event) {
    // As in a pin: the keys zoom with or without Ctrl, never with Alt.
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return QWidget::keyPressEvent(event);
    // Plus and Equal, like Minus and Underscore, share a key on many layouts, so zooming works
    // with or without Shift.
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            zoomOut();
            break;
        case Qt::Key_0:
            reset();
            break;
        case Qt::Key_Escape:
            // Closes the whole window that holds the view, not just the view.
            window()->close();
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void CompareView::wheelEvent(QWheelEvent* event) {
    // Ctrl+wheel as well as Alt+wheel: window managers often take Alt+wheel.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return QWidget::wheelEvent(event);
    // Accepted even when the zoom is already at its limit, so the wheel turn is not passed on to a
    // parent.
    event->accept();
    zoomBy(WheelZoom::factor(event->angleDelta(), event->pixelDelta(), kZoomStep));
}

// Turns the system's pinch steps into one running total for pinchChanged(). Two steps of 0.1 make
// 1.1 × 1.1 = 1.21, so a pinch that began at zoom 2 stands at 2.42, limits allowing.
bool CompareView::event(QEvent* event) {
    if (event->type() != QEvent::NativeGesture) return QWidget::event(event);
    auto* g = static_cast<QNativeGestureEvent*>(event);
    switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
            pinching_ = false;
            pinchMagnification_ = 1;
            break;
        case Qt::ZoomNativeGesture:
            pinching_ = true;
            // Each step carries the change since the last one.
            pinchMagnification_ *= 1 + g->value();
            pinchChanged(pinchMagnification_);
            break;
        case Qt::EndNativeGesture:
            // A gesture that brought no zoom step is not ended as a pinch; at the fitted size that
            // would reset the view and lose its pan.
            if (pinching_) pinchEnded();
            pinching_ = false;
            break;
        default:
            break;
    }
    g->accept();
    return true;
}

}  // namespace tolva
