/*
 * Shows a frozen image of one display under a dark shade and turns mouse and key input into calls
 * on a delegate. Input handlers change the shared selection, anchor, drag flag and cursor, then
 * invalidate just the areas that differ; the paint handler draws purely from that state. A press
 * starts a drag, moves stretch it, and the release reports a selection, reports a click or falls
 * back to the idle state. Static helpers render the hint and crosshair into images with the same
 * drawing code the paint handler uses, so both agree pixel for pixel. Layout is in points, and the
 * pixel scale converts to image pixels.
 */
#include "capture/selection_overlay_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "common/capture_log.h"
#include "common/selection_overlay_window.h"
#include "core/point.h"
#include "core/snip_geometry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// In points, like the selection it is compared with, so on a scaled display the smallest snip
// holds more image pixels than this number.
constexpr double kMin = SnipGeometry::minimumSelectionSize;

// No selection counts as unusable, and a side of exactly the minimum passes. Release, Return and
// double-click all go through this test.
bool isUsable(const std::optional<QRectF>& r) { return r && r->width() >= kMin && r->height() >= kMin; }

// Sized in pixels, not typographic points, so the text keeps its proportion to the boxes whatever
// the font DPI. A fractional size is cut down to a whole one.
QFont overlayFont(double pixelSize, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(int(pixelSize));
    f.setWeight(weight);
    return f;
}

}  // namespace

SelectionOverlayView::SelectionOverlayView(const DisplayGeometry& display, const QImage& image,
                                           QWidget* parent)
    : QWidget(parent), display_(display), instructionText_(instructionTextFor(false)), snapshot_(image) {
    // The floor of 1 keeps the divisions below finite for a display with an empty frame.
    const double w = std::max(1.0, display.frame.width());
    const double h = std::max(1.0, display.frame.height());
    // An image 3840 pixels wide over a frame of 1920 points gives 2.0; across and down are kept
    // apart because they may differ.
    pixelScale_ = QSizeF(image.width() / w, image.height() / h);
    setGeometry(0, 0, int(std::lround(w)), int(std::lround(h)));
    // Qt no longer clears the background, so paintEvent must cover every dirty pixel itself; it
    // does so by drawing the snapshot first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down and the crosshair would not
    // follow an idle pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAccessibleName(QStringLiteral("Select an area to pin"));
    setAccessibleDescription(QStringLiteral("Drag to select an area. Press Escape to cancel."));
}

// Repaints everything because the hint's box changes width with its text, and both the old and the
// new box must be redrawn.
void SelectionOverlayView::setInstructionText(const QString& text) {
    instructionText_ = text;
    update();
}

// The right and bottom edges are outside: in a view 1920 wide, x = 1920 fails here although
// clamped() can return it.
bool SelectionOverlayView::boundsContain(QPointF p) const {
    return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height();
}

// The far edges are included, so a drag pulled past the display can select right up to its last
// pixel.
QPointF SelectionOverlayView::clamped(QPointF p) const {
    return {std::clamp(p.x(), 0.0, double(width())), std::clamp(p.y(), 0.0, double(height()))};
}

// The drag flag is left alone; with the anchor gone, further moves no longer stretch a selection
// even if the button is still down. The full repaint lets the hint return once no drag is on.
void SelectionOverlayView::clearSelection() {
    anchor_.reset();
    selection_.reset();
    update();
}

// The result says whether the selection was usable, not whether a delegate heard of it;
// mouseDoubleClickEvent starts a new drag on false.
bool SelectionOverlayView::confirmCurrentSelection() {
    if (!isUsable(selection_)) return false;
    if (delegate_) delegate_->selectionViewDidSelect(*this, *selection_);
    return true;
}

void SelectionOverlayView::cancel() {
    if (delegate_) delegate_->selectionViewDidCancel(*this);
}

// --- input -----------------------------------------------------------------

void SelectionOverlayView::beginDrag(QPointF position) {
    setFocus(Qt::MouseFocusReason);
    const QPointF p = clamped(position);
    anchor_ = p;
    dragging_ = true;
    cursor_ = p;
    // An empty rectangle rather than none: paintEvent then hides the hint but draws no outline or
    // readout yet.
    updateSelection(QRectF(p, QSizeF(0, 0)));
    if (delegate_) delegate_->selectionViewDidBeginSelection(*this);
    // A full repaint, since updateSelection skips empty rectangles and the hint and crosshair
    // still have to vanish. It runs after the delegate call, so the delegate must leave this view
    // alive.
    update();
}

void SelectionOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        cancel();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    beginDrag(event->position());
}

// Qt sends the second press of a quick pair here instead of to mousePressEvent, so a press that
// confirms nothing has to start a drag as usual.
void SelectionOverlayView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        cancel();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (confirmCurrentSelection()) return;
    beginDrag(event->position());
}

void SelectionOverlayView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && anchor_) {
        const QPointF p = clamped(event->position());
        cursor_ = p;
        // Normalizing allows dragging up or left: anchor (300, 200) and pointer (100, 50) give a
        // 200 x 150 rectangle at (100, 50).
        const QRectF span = QRectF(*anchor_, p).normalized().intersected(bounds());
        updateSelection(span);
        return;
    }
    updateCursor(event->position());
}

void SelectionOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    // Drag state is cleared before any delegate call, so a delegate that looks at the view finds
    // the drag finished. The selection itself stays set when it is reported.
    dragging_ = false;
    anchor_.reset();
    if (isUsable(selection_)) {
        if (delegate_) delegate_->selectionViewDidSelect(*this, *selection_);
        return;
    }
    updateSelection(std::nullopt);
    // Not clamped, unlike the drag's points: a release beyond the display must not count as a
    // click at its edge.
    const QPointF p = event->position();
    cursor_ = boundsContain(p) ? std::optional<QPointF>(p) : std::nullopt;
    // Brings back the hint and crosshair, which were hidden during the drag and lie outside the
    // area updateSelection repaints.
    update();
    // A drag under the minimum size counts as a click where it ended.
    if (allowsWindowClick_ && boundsContain(p) && delegate_) delegate_->selectionViewDidClickAt(*this, p);
}

void SelectionOverlayView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The result is ignored: with no usable selection, Return does nothing and the overlay
            // stays.
            confirmCurrentSelection();
            return;
        case Qt::Key_Escape:
            cancel();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void SelectionOverlayView::enterEvent(QEnterEvent* event) { updateCursor(event->position()); }

// Ignored during a drag, when the mouse handlers own the cursor. A point outside the view clears
// the crosshair.
void SelectionOverlayView::setPointer(QPointF point) {
    if (dragging_) return;
    updateCursor(boundsContain(point) ? std::optional<QPointF>(point) : std::nullopt);
}

void SelectionOverlayView::leaveEvent(QEvent*) {
    if (dragging_) return;
    const std::optional<QPointF> old = cursor_;
    cursor_.reset();
    if (old) invalidateStrips(*old);
}

// --- invalidation ---------------------------------------------------------

void SelectionOverlayView::updateSelection(std::optional<QRectF> rect) {
    const std::optional<QRectF> old = selection_;
    selection_ = rect;
    // The old area is repainted too, or a shrinking selection would leave its former outline and
    // readout behind.
    if (old && !old->isEmpty()) invalidateAround(*old);
    if (rect && !rect->isEmpty()) invalidateAround(*rect);
}

void SelectionOverlayView::invalidateAround(const QRectF& selection) {
    // Room for the outline and the size readout beside the selection.
    const QRectF grown = selection.adjusted(-100, -40, 100, 40).intersected(bounds());
    if (grown.isEmpty()) return;
    // Rounds outward to whole units, so a fractional edge is not left stale.
    update(grown.toAlignedRect());
}

void SelectionOverlayView::updateCursor(std::optional<QPointF> point) {
    const std::optional<QPointF> old = cursor_;
    cursor_ = point;
    if (old) invalidateStrips(*old);
    // During a drag paintEvent draws no crosshair, so the new place needs no repaint; the old
    // strips are still cleaned.
    if (point && !dragging_) invalidateStrips(*point);
}

void SelectionOverlayView::invalidateStrips(QPointF point) {
    // The crosshair's lines sit at round(x) + 0.5 and their shadow one point
    // further, so a strip from floor(x) − 1 four points wide covers both.
    const int x = int(std::floor(point.x())) - 1;
    // For y = 10.6 the strip covers rows 9 to 12: the line falls on row 11 and its shadow on row
    // 12.
    const int y = int(std::floor(point.y())) - 1;
    update(QRect(x, 0, 4, height()));
    update(QRect(0, y, width(), 4));
}

// --- drawing --------------------------------------------------------------

QString SelectionOverlayView::sizeReadoutText(const QRectF& selection) const {
    // Computed from the image scale, not the screen's: 640 x 360 points at 2.0 read as 1280 × 720.
    const auto w = qint64(roundHalfAwayFromZero(selection.width() * pixelScale_.width()));
    const auto h = qint64(roundHalfAwayFromZero(selection.height() * pixelScale_.height()));
    return QStringLiteral("%1 \u00d7 %2").arg(w).arg(h);
}

QRectF SelectionOverlayView::sizeReadoutBox(const QRectF& selection) const {
    const QFontMetricsF fm(overlayFont(12, QFont::DemiBold));
    const QSizeF text = fm.size(Qt::TextSingleLine, sizeReadoutText(selection));
    // Twice the 7 and 4 that drawSizeReadout insets its text by; change them together.
    const QSizeF box(text.width() + 14, text.height() + 8);
    double top = selection.bottom() + 6;
    // Flips above the selection when there is no room below. In a view 1080 high, a box 24 high
    // for a selection from 900 to 1060 would end at 1090, so it goes to 870. A selection filling
    // the height pins it to 0.
    if (top + box.height() > height()) top = std::max(0.0, selection.top() - 6 - box.height());
    // Follows the selection's left edge but stops where the box would pass the right one: width
    // 1920, box 90 and left 1900 give 1830. A box wider than the view starts at 0.
    const double x = std::min(std::max(0.0, selection.left()), std::max(0.0, width() - box.width()));
    return QRectF(QPointF(x, top), box);
}

QRectF SelectionOverlayView::instructionHintBox() const { return hintBox(width(), instructionText_); }

QRectF SelectionOverlayView::hintBox(double viewWidth, const QString& text) {
    const QFontMetricsF fm(overlayFont(13, QFont::Medium));
    const QSizeF size = fm.size(Qt::TextSingleLine, text);
    // Twice the 14 and 7 that drawHint insets its text by.
    const QSizeF box(size.width() + 28, size.height() + 14);
    return QRectF(QPointF(viewWidth / 2.0 - box.width() / 2, 64), box);
}

QString SelectionOverlayView::instructionTextFor(bool allowsWindowClick) {
    return allowsWindowClick ? QStringLiteral("Drag a region or click a window  \u00b7  Esc to cancel")
                             : QStringLiteral("Drag to select  \u00b7  Esc to cancel");
}

QImage SelectionOverlayView::instructionHintMark(double viewWidth, double devicePixelRatio,
                                                 const QString& text, QPoint* at) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // The last few made, so that a snip draws no text before its capture
    // (the GUI thread's only users).
    struct Made {
        double width, ratio;
        QString text;
        QImage mark;
        QPoint at;
    };
    static std::vector<Made> made;
    // Widths and ratios are compared exactly, so a hit needs the very same values as before.
    for (const Made& m : made)
        if (m.width == viewWidth && m.ratio == ratio && m.text == text) {
            if (at) *at = m.at;
            return m.mark;
        }
    const QRectF box = hintBox(viewWidth, text);
    // Every device pixel the box's antialiased edge touches.
    const QRect device =
        QRectF(box.topLeft() * ratio, box.size() * ratio).adjusted(-2, -2, 2, 2).toAlignedRect();
    QImage mark(device.size(), QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    // Lets the painter work in points, as it does in paintEvent, while the image holds device
    // pixels.
    mark.setDevicePixelRatio(ratio);
    {
        QPainter p(&mark);
        // The view's own coordinates, as its paint has them.
        p.translate(-QPointF(device.topLeft()) / ratio);
        drawHint(p, box, text);
    }
    // Reset once the painter is gone, so that callers and the cache see a plain image measured in
    // device pixels.
    mark.setDevicePixelRatio(1);
    // With a view 1000 wide, a box 300 wide and ratio 1.5, the box starts at (350, 64) points, so
    // this is (523, 94) after the 2-pixel margin.
    if (at) *at = device.topLeft();
    // Both texts for each display the shelf keeps windows of.
    if (made.size() >= 12) made.erase(made.begin());
    // New entries go to the end and hits do not move them, so the one dropped is the oldest made,
    // not the least used.
    made.push_back({viewWidth, ratio, text, mark, device.topLeft()});
    return mark;
}

std::vector<GrabShade::Piece> SelectionOverlayView::crosshairPieces(QSize viewSize, double devicePixelRatio,
                                                                    QPoint pointer) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QPointF at = QPointF(pointer) / ratio;
    const QSize device = (QSizeF(viewSize) * ratio).toSize();
    // Same half-open bounds as boundsContain, so no pieces are made where the paint would show no
    // crosshair.
    if (at.x() < 0 || at.y() < 0 || at.x() >= viewSize.width() || at.y() >= viewSize.height()) return {};
    // The device pixels across (and down) that the two lines of each way
    // touch, a point wide each from round(x) on, with a pixel to spare.
    const auto band = [ratio](double along, int extent) {
        const double from = roundHalfAwayFromZero(along);
        const int first = std::max(0, int(std::floor(from * ratio)) - 1);
        // At ratio 2 and 100.3 points the band is 199 up to but not including 205: line and shadow
        // take 200 to 203, plus a pixel each side.
        const int last = std::min(extent, int(std::ceil((from + 2) * ratio)) + 1);
        // Clamping to the view can push the end before the start; this makes such a band empty
        // instead of negative.
        return std::pair{first, std::max(first, last)};
    };
    const auto [x0, x1] = band(at.x(), device.width());
    const auto [y0, y1] = band(at.y(), device.height());
    // `area` of the crosshair as the view's paint draws it, in device
    // pixels of the view.
    const auto drawn = [&](const QRect& area) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        {
            QPainter p(&image);
            p.translate(-QPointF(area.topLeft()) / ratio);
            drawCrosshair(p, QSizeF(viewSize), at);
        }
        image.setDevicePixelRatio(1);
        return image;
    };
    std::vector<GrabShade::Piece> pieces;
    const auto add = [&](const QImage& image, QRect over) {
        // Drops runs of no length, such as the one left of the crossing when the pointer is at the
        // left edge.
        if (!image.isNull() && !over.isEmpty()) pieces.push_back({image, over.topLeft(), over.size()});
    };
    // Away from where they cross each line is the same row (or column) of
    // pixels all along, drawn once from its middle and repeated.
    if (x1 > x0) {
        // Samples the run above the crossing, or the one below when fewer than 2 rows lie above:
        // y0 = 199 gives row 99. If the band reaches the bottom, the second form equals the height
        // and the test below skips it.
        const int row = y0 >= 2 ? y0 / 2 : (y1 + device.height()) / 2;
        if (row < device.height()) {
            const QImage across = drawn(QRect(x0, row, x1 - x0, 1));
            add(across, QRect(x0, 0, x1 - x0, y0));
            add(across, QRect(x0, y1, x1 - x0, device.height() - y1));
        }
    }
    if (y1 > y0) {
        const int column = x0 >= 2 ? x0 / 2 : (x1 + device.width()) / 2;
        if (column < device.width()) {
            const QImage down = drawn(QRect(column, y0, 1, y1 - y0));
            add(down, QRect(0, y0, x0, y1 - y0));
            add(down, QRect(x1, y0, device.width() - x1, y1 - y0));
        }
    }
    if (x1 > x0 && y1 > y0) {
        // The runs stop at this square, so pieces never overlap; the lines are translucent and
        // would blend twice where they did.
        const QRect crossing(x0, y0, x1 - x0, y1 - y0);
        add(drawn(crossing), crossing);
    }
    return pieces;
}

void SelectionOverlayView::drawSnapshot(QPainter& p, const QRectF& area) const {
    // Points to image pixels: at scale 2 the area (10, 20) sized 100 x 50 reads from (20, 40)
    // sized 200 x 100.
    const QRectF source(area.x() * pixelScale_.width(), area.y() * pixelScale_.height(),
                        area.width() * pixelScale_.width(), area.height() * pixelScale_.height());
    p.drawImage(area, snapshot_, source);
}

void SelectionOverlayView::paintEvent(QPaintEvent* event) {
    if (auto* overlay = qobject_cast<SelectionOverlayWindow*>(window())) overlay->populateDrawingBuffer();
    // A whole display of pixels each time: how often is worth knowing (the
    // crosshair's strips span the view too, but are only strips).
    if (event->region() == QRegion(rect())) qCDebug(captureLog, "Selection overlay painted whole.");
    QPainter p(this);
    // Nearest-pixel sampling keeps the frozen screen sharp instead of blurring it when image and
    // device pixels do not line up.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The bounding box of the dirty region: two crossing strips can make it the whole view, but Qt
    // clips the painting to the region itself.
    const QRectF dirty = QRectF(event->rect());
    drawSnapshot(p, dirty);
    p.fillRect(dirty, QColor(0, 0, 0, int(std::lround(kShade * 255))));

    if (selection_ && !selection_->isEmpty()) {
        const QRectF undimmed = selection_->intersected(dirty);
        // Drawn again over the shade, which is how the selection appears undimmed; it has to
        // follow the fill above.
        if (!undimmed.isEmpty()) drawSnapshot(p, undimmed);
        p.setPen(QPen(TolvaTheme::captureNS(), 1));
        p.setBrush(Qt::NoBrush);
        // Half a point inward puts the one-point pen wholly inside the selection's edges.
        p.drawRect(selection_->adjusted(0.5, 0.5, -0.5, -0.5));
        drawSizeReadout(p, *selection_);
    }
    if (!dragging_ && cursor_ && boundsContain(*cursor_))
        drawCrosshair(p, QSizeF(width(), height()), *cursor_);
    if (!selection_ && !dragging_) drawHint(p, instructionHintBox(), instructionText_);
}

void SelectionOverlayView::drawSizeReadout(QPainter& p, const QRectF& selection) const {
    const QRectF box = sizeReadoutBox(selection);
    // Saved and restored so that antialiasing does not carry over to the crosshair, whose lines
    // are meant to be crisp.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(withAlpha(TolvaTheme::captureNS(), 0.55), 1));
    p.setBrush(QColor(0, 0, 0, int(std::lround(0.72 * 255))));
    p.drawRoundedRect(box, 5, 5);
    p.setFont(overlayFont(12, QFont::DemiBold));
    p.setPen(Qt::white);
    p.drawText(box.adjusted(7, 4, -7, -4), Qt::AlignLeft | Qt::AlignVCenter, sizeReadoutText(selection));
    p.restore();
}

void SelectionOverlayView::drawCrosshair(QPainter& p, QSizeF size, QPointF at) {
    // The half centres a one-point line on a whole column: x = 100.3 gives 100.5, covering 100 to
    // 101, with the shadow from 101 to 102. invalidateStrips and crosshairPieces rely on this
    // placement.
    const double cx = roundHalfAwayFromZero(at.x()) + 0.5;
    const double cy = roundHalfAwayFromZero(at.y()) + 0.5;
    const auto lines = [&](double d) {
        QPainterPath path;
        path.moveTo(cx + d, 0);
        path.lineTo(cx + d, size.height());
        path.moveTo(0, cy + d);
        path.lineTo(size.width(), cy + d);
        return path;
    };
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, int(std::lround(0.35 * 255))), 1));
    // Shadow first, so the light lines stay on top where the two cross.
    p.drawPath(lines(1));
    p.setPen(QPen(QColor(255, 255, 255, int(std::lround(0.9 * 255))), 1));
    p.drawPath(lines(0));
    p.restore();
}

// Uses nothing but its arguments, since instructionHintMark calls it without a view; any change
// here shows in both the mark and the paint.
void SelectionOverlayView::drawHint(QPainter& p, const QRectF& box, const QString& text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(withAlpha(TolvaTheme::captureNS(), 0.45), 1));
    p.setBrush(QColor(0, 0, 0, int(std::lround(0.66 * 255))));
    p.drawRoundedRect(box, 8, 8);
    p.setFont(overlayFont(13, QFont::Medium));
    p.setPen(Qt::white);
    p.drawText(box.adjusted(14, 7, -14, -7), Qt::AlignCenter, text);
    p.restore();
}

}  // namespace tolva
