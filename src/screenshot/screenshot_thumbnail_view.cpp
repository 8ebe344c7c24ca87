/*
 * Draws the screenshot card and turns mouse input on it into a dismissal, copy, edit or drag. A
 * left press on the close box dismisses at once; elsewhere it records a start point, which becomes
 * a drag once the pointer moves far enough, or a click on release. Sideways wheel movement adds up
 * until it dismisses. Apart from the drag, the view only calls the callbacks it was given, and any
 * of them may be empty.
 */
#include "screenshot/screenshot_thumbnail_view.h"

#include <cmath>

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "support/tolva_theme.h"

namespace tolva {

namespace {

// Fraction 0 gives a and 1 gives b: channels of 0.2 and 1.0 at 0.05 give 0.24. The alpha of both
// is ignored and the result is opaque.
QColor blended(const QColor& a, const QColor& b, double fraction) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * fraction),
                            float(a.greenF() + (b.greenF() - a.greenF()) * fraction),
                            float(a.blueF() + (b.blueF() - a.blueF()) * fraction));
}

}  // namespace

// The widget has no parent to delete it, so its creator must.
ScreenshotThumbnailView::ScreenshotThumbnailView(QImage image, std::optional<QByteArray> pngData,
                                                 QString filePath, std::function<void(int)> onDismiss,
                                                 std::function<void()> onCopy, std::function<void()> onEdit)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      image_(std::move(image)),
      pngData_(std::move(pngData)),
      filePath_(std::move(filePath)),
      onDismiss_(std::move(onDismiss)),
      onCopy_(std::move(onCopy)),
      onEdit_(std::move(onEdit)) {
    // Together with the window flag that refuses focus, this leaves the keyboard with the
    // application the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::OpenHandCursor);
    setWindowTitle(QStringLiteral("Screenshot thumbnail"));
    setAccessibleName(QStringLiteral("Screenshot thumbnail"));
    setAccessibleDescription(QStringLiteral(
        "Screenshot thumbnail. Click to edit, drag to share, Ctrl-click to copy, or click its close button or "
        "tilt the mouse wheel sideways to dismiss."));
    setToolTip(QStringLiteral("Click to edit · Drag to share · Ctrl-click to copy"));
}

// Serves both the drawing and the press test, so the visible cross and the clickable area move
// together.
QRectF ScreenshotThumbnailView::closeBox() const {
    return QRectF(width() - kCloseBox, 0, kCloseBox, kCloseBox);
}

QMimeData* ScreenshotThumbnailView::dragData() const {
    auto* data = new QMimeData;
    if (pngData_) data->setData(QStringLiteral("image/png"), *pngData_);
    // This is the card's small picture; the full one travels as the PNG bytes, when there are any,
    // and as the file's URL.
    data->setImageData(image_);
    data->setUrls({QUrl::fromLocalFile(filePath_)});
    return data;
}

void ScreenshotThumbnailView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    const QColor window = palette().color(QPalette::Window);
    p.setPen(Qt::NoPen);
    p.setBrush(blended(window, TolvaTheme::captureNS(), 0.05));
    p.drawRoundedRect(bounds, 8, 8);

    const QRectF inner = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Saved and restored around the picture so that its rounded clip does not cut off the border
    // and hover marks drawn afterwards.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(inner, 6, 6);
    p.setClipPath(clip);
    p.drawImage(inner, image_);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(TolvaTheme::captureNS(), 0.5), 1));
    // A 1-wide pen is centred on its path, so half a unit of inset keeps the whole line inside the
    // widget.
    p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hovering_) drawHoverChrome(p);
}

void ScreenshotThumbnailView::drawHoverChrome(QPainter& p) const {
    const QRectF box = closeBox();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(TolvaTheme::dangerNS(), 0.88));
    // The circle is 4 smaller on each side than the box that takes the click, so a near miss still
    // closes the card.
    p.drawEllipse(box.adjusted(4, 4, -4, -4));
    QPen cross(Qt::white, 1.5);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    p.drawLine(QPointF(box.left() + 8, box.top() + 8), QPointF(box.right() - 8, box.bottom() - 8));
    p.drawLine(QPointF(box.right() - 8, box.top() + 8), QPointF(box.left() + 8, box.bottom() - 8));

    QFont font = p.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    const QString hint = QStringLiteral("Click \u00D7 or tilt the wheel to dismiss");
    const QFontMetricsF metrics(font);
    const double tw = metrics.horizontalAdvance(hint);
    const double th = metrics.height();
    // Pads the text by 8 at the sides and 3 above and below, centred and 8 above the bottom edge.
    // Text 150 wide in a card 256 wide gives a badge of 166 starting at 45.
    const QRectF badge((width() - tw - 16) * 0.5, height() - 8 - (th + 6), tw + 16, th + 6);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.64f));
    p.setPen(QPen(withAlpha(TolvaTheme::captureNS(), 0.45), 1));
    p.drawRoundedRect(badge, 5, 5);
    p.setPen(Qt::white);
    p.drawText(badge.adjusted(8, 3, -8, -3), Qt::AlignCenter, hint);
}

void ScreenshotThumbnailView::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void ScreenshotThumbnailView::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void ScreenshotThumbnailView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (closeBox().contains(event->position())) {
        // Cleared before the callback so that the release of this same press is not taken for a
        // click.
        dragStart_.reset();
        if (onDismiss_) onDismiss_(0);
        return;
    }
    dragStart_ = event->position();
    didStartDrag_ = false;
}

void ScreenshotThumbnailView::mouseMoveEvent(QMouseEvent* event) {
    // An empty start point means that no left press outside the close box is under way, so plain
    // hovering ends here.
    if (didStartDrag_ || !dragStart_) return;
    const QPointF d = event->position() - *dragStart_;
    // Measured in a straight line from the press, not from the last event: 3 across and 4 down
    // count as 5. Shorter movement still ends as a click.
    if (std::hypot(d.x(), d.y()) < kDragDistance) return;
    // Set before exec, which runs its own event loop until the drop; a move delivered meanwhile
    // must not start a second drag.
    didStartDrag_ = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    drag->setPixmap(QPixmap::fromImage(image_));
    drag->setHotSpot(dragStart_->toPoint());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ScreenshotThumbnailView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Worked out before the state is reset, and the reset comes before the callbacks, which may
    // remove the card.
    const bool click = dragStart_ && !didStartDrag_;
    dragStart_.reset();
    didStartDrag_ = false;
    if (!click) return;
    // Alt-click is what the modifier maps to, but window managers commonly
    // take Alt with the mouse for themselves; Ctrl-click reaches us.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        if (onCopy_) onCopy_();
    } else if (onEdit_) {
        onEdit_();
    }
}

void ScreenshotThumbnailView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // Touchpads may report exact pixels, which are used as they are. Otherwise the angle counts,
    // 120 to a wheel notch, so half a notch of 60 adds half of kPointsPerWheelNotch.
    if (!pixels.isNull()) {
        addScroll(pixels.x(), pixels.y());
    } else {
        const QPoint angle = event->angleDelta();
        addScroll(angle.x() / 120.0 * kPointsPerWheelNotch, angle.y() / 120.0 * kPointsPerWheelNotch);
    }
    event->accept();
}

void ScreenshotThumbnailView::addScroll(double dx, double dy) {
    // Mostly vertical scrolling is ignored and leaves the sum so far as it was.
    if (std::abs(dx) < std::abs(dy)) return;
    // The sum carries over between events and opposite movements cancel: 10 and then -4 leave 6.
    swipe_ += dx;
    if (std::abs(swipe_) < kSwipeDistance) return;
    const int direction = swipe_ > 0 ? 1 : -1;
    // Reset before the callback, so that further scrolling has to cover the full distance again
    // before it dismisses.
    swipe_ = 0;
    if (onDismiss_) onDismiss_(direction);
}

}  // namespace tolva
