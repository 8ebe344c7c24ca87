/*
 * Turns mouse gestures on a scaled picture into pixel edits. The mouse handlers map each position
 * from the view into image coordinates, and press(), drag() and release() keep the gesture in
 * image pixels. A gesture changes the picture on release, except the bucket's, which fills on
 * press. commit() puts the new bitmap in place and hands the old one to the undo history. Painting
 * maps the other way, from image to view, and lays the unfinished gesture over the picture without
 * touching its pixels.
 */
#include "screenshot/screenshot_editor_canvas.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tolva {

namespace {

using Shape = ScreenshotImageEdits::Shape;

// Empty for a tool that draws no shape. release() dereferences the result unchecked, so each tool
// it passes here needs a case of its own.
std::optional<Shape> shapeFor(ScreenshotEditorCanvas::Tool tool) {
    using T = ScreenshotEditorCanvas::Tool;
    switch (tool) {
        case T::line:
            return Shape::line;
        case T::rectangle:
            return Shape::rectangle;
        case T::arrow:
            return Shape::arrow;
        case T::ellipse:
            return Shape::ellipse;
        default:
            return std::nullopt;
    }
}

QPen dashedOutline() {
    QPen pen(Qt::white, 1);
    // Dash lengths count in pen widths; at width 1 that is 5 pixels drawn and 4 left open.
    pen.setDashPattern({5, 4});
    pen.setDashOffset(0);
    return pen;
}

}  // namespace

std::optional<ScreenshotEditorCanvas::Tool> ScreenshotEditorCanvas::toolFromIndex(int index) {
    // The bucket has to stay the last enumerator, since it is the upper bound here: 0 to 8 give a
    // tool, -1 and 9 give none.
    if (index < 0 || index > int(Tool::bucket)) return std::nullopt;
    return Tool(index);
}

QString ScreenshotEditorCanvas::outOfMemoryMessage() {
    return QStringLiteral("There is not enough memory for this edit.");
}

ScreenshotEditorCanvas::ScreenshotEditorCanvas(QImage image, QWidget* parent)
    : QWidget(parent), color_(QColor(255, 59, 48)), image_(std::move(image)) {
    setAccessibleName(QStringLiteral("Screenshot editor canvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, which is all a drag needs.
    setMouseTracking(false);
    refreshCursor();
}

void ScreenshotEditorCanvas::setTool(Tool tool) {
    tool_ = tool;
    // A drag begun with one tool must not be finished by another, so the gesture and the selection
    // go with the old tool.
    clearTransientState();
    refreshCursor();
    update();
}

void ScreenshotEditorCanvas::setColor(const QColor& color) {
    color_ = color;
    // Only a stroke still being drawn takes the new colour; committed pixels keep theirs.
    update();
}

void ScreenshotEditorCanvas::setLineWidth(double width) {
    lineWidth_ = width;
    update();
}

void ScreenshotEditorCanvas::refreshCursor() {
    setCursor(tool_ == Tool::select ? Qt::ArrowCursor : Qt::CrossCursor);
}

// Drops the selection and the gesture under way but leaves picture and history alone.
// selectionMoveStart_ may keep an old point: drag() reads it only while movingSelection_ is set,
// and beginSelectionMove() writes it anew.
void ScreenshotEditorCanvas::clearTransientState() {
    selectionRect_.reset();
    selectionPatch_.reset();
    movingSelection_ = false;
    dragStart_.reset();
    dragCurrent_.reset();
    penPoints_.clear();
}

void ScreenshotEditorCanvas::undo() {
    auto previous = history_.undo(image_);
    if (!previous) return;
    image_ = std::move(*previous);
    // The selection and its patch belong to the picture just replaced, which can differ in size
    // when the step undone was a crop.
    clearTransientState();
    update();
    if (onChange) onChange();
}

void ScreenshotEditorCanvas::redo() {
    auto next = history_.redo(image_);
    if (!next) return;
    image_ = std::move(*next);
    clearTransientState();
    update();
    if (onChange) onChange();
}

// Fits the picture into the bounds less the margin, keeping its aspect and centring it. A 1000 ×
// 500 picture in 440 × 440 has 400 × 400 to fill; its aspect 2 is greater than 1, so the width
// decides: 400 × 200, placed at (20, 120).
QRectF ScreenshotEditorCanvas::imageDisplayRect(const QRectF& bounds, QSize imageSize) {
    const QRectF inset = bounds.adjusted(kInset, kInset, -kInset, -kInset);
    const double w = imageSize.width();
    const double h = imageSize.height();
    // Bounds with no room inside the margin, or an empty picture, get the bounds back unchanged;
    // this also keeps zero out of the divisions below.
    if (w < 1 || h < 1 || inset.width() <= 1 || inset.height() <= 1) return bounds;
    const double aspect = w / h;
    QSizeF size;
    if (aspect > inset.width() / inset.height()) {
        size = QSizeF(inset.width(), inset.width() / aspect);
    } else {
        size = QSizeF(inset.height() * aspect, inset.height());
    }
    const QPointF c = inset.center();
    // Rounding outwards puts the edges on whole pixels. The rectangle may then miss the exact
    // aspect by a little, which is why x and y are scaled separately wherever points are mapped.
    const double left = std::floor(c.x() - size.width() / 2);
    const double top = std::floor(c.y() - size.height() / 2);
    const double right = std::ceil(c.x() + size.width() / 2);
    const double bottom = std::ceil(c.y() + size.height() / 2);
    return QRectF(left, top, right - left, bottom - top);
}

QRectF ScreenshotEditorCanvas::imageDisplayRect() const {
    return imageDisplayRect(QRectF(rect()), image_.size());
}

std::optional<QPointF> ScreenshotEditorCanvas::imagePoint(QPointF p) const {
    const QRectF d = imageDisplayRect();
    if (d.width() <= 0 || d.height() <= 0) return std::nullopt;
    // The right and bottom edges count as outside. Handlers ignore a position without an image
    // point, so a drag that leaves the picture holds its last point inside it.
    if (p.x() < d.left() || p.y() < d.top() || p.x() >= d.right() || p.y() >= d.bottom()) return std::nullopt;
    const double w = image_.width();
    const double h = image_.height();
    return QPointF(std::clamp((p.x() - d.left()) / d.width() * w, 0.0, w),
                   std::clamp((p.y() - d.top()) / d.height() * h, 0.0, h));
}

// The way back from imagePoint(), for rectangles: scale by view pixels per image pixel, then shift
// by the picture's corner. An empty picture gives an empty rectangle instead of a division by
// zero.
QRectF ScreenshotEditorCanvas::viewRect(const QRectF& r) const {
    if (image_.width() < 1 || image_.height() < 1) return {};
    const QRectF d = imageDisplayRect();
    const double sx = d.width() / image_.width();
    const double sy = d.height() / image_.height();
    return QRectF(d.left() + r.left() * sx, d.top() + r.top() * sy, r.width() * sx, r.height() * sy);
}

// Converts the chosen width from view to image pixels, so a committed stroke looks as thick as its
// preview. With width 4, a picture 2000 pixels wide shown at 500 gets a stroke of 16; one 100 wide
// shown at 800 would get 0.5 and is raised to 1.
double ScreenshotEditorCanvas::strokeWidth() const {
    const QRectF d = imageDisplayRect();
    double w = lineWidth_;
    if (d.width() >= 1) w = lineWidth_ * image_.width() / d.width();
    return std::max(1.0, w);
}

// An unchanged edit is dropped silently and one without memory is reported; neither touches the
// picture, the history or onChange.
bool ScreenshotEditorCanvas::commit(ImageEdit edit) {
    switch (edit.outcome) {
        case ImageEditOutcome::unchanged:
            return false;
        case ImageEditOutcome::outOfMemory:
            refuse();
            return false;
        case ImageEditOutcome::applied:
            break;
    }
    // The old picture has to be moved out before the new one is assigned over it.
    history_.push(std::move(image_));
    image_ = std::move(edit.image);
    update();
    if (onChange) onChange();
    return true;
}

void ScreenshotEditorCanvas::refuse() {
    if (onRefused) onRefused(outOfMemoryMessage());
}

void ScreenshotEditorCanvas::commitCrop(const QRectF& r) {
    ImageEdit edit = ScreenshotImageEdits::crop(image_, r, allocate);
    if (edit.outcome == ImageEditOutcome::outOfMemory) refuse();
    if (edit.outcome != ImageEditOutcome::applied) return;
    selectionRect_.reset();
    history_.push(std::move(image_));
    if (onChange) onChange();
    image_ = std::move(edit.image);
    update();
    if (onChange) onChange();
}

void ScreenshotEditorCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (auto p = imagePoint(event->position())) press(*p);
}

void ScreenshotEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (auto p = imagePoint(event->position())) drag(*p);
}

void ScreenshotEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The release position is not used: the gesture ends at the last point that drag() accepted.
    release();
}

void ScreenshotEditorCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Clearing the drag start and the pen points also disarms the button release still to
        // come, so a cancelled stroke is not committed.
        clearTransientState();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenshotEditorCanvas::press(QPointF p) {
    switch (tool_) {
        case Tool::select:
            // A press inside the selection picks it up; one anywhere else on the picture drops it
            // and starts a new one.
            if (selectionRect_ && selectionRect_->contains(p)) {
                beginSelectionMove(p);
            } else {
                selectionRect_.reset();
                selectionPatch_.reset();
                movingSelection_ = false;
                dragStart_ = dragCurrent_ = p;
            }
            break;
        case Tool::pen:
            dragStart_ = dragCurrent_ = p;
            penPoints_ = {p};
            break;
        case Tool::bucket:
            // No drag start is set here, so the moves and the release that follow a fill find
            // nothing to do.
            commit(ScreenshotImageEdits::floodFill(image_, p, color_, allocate));
            break;
        default:
            dragStart_ = dragCurrent_ = p;
            break;
    }
    update();
}

void ScreenshotEditorCanvas::drag(QPointF p) {
    // The offset is measured from the press, not from the previous move, so clamping at an edge
    // does not build up an error when the pointer comes back.
    if (movingSelection_ && selectionMoveStart_) {
        selectionMoveOffset_ = clampedSelectionOffset(p - *selectionMoveStart_);
        update();
        return;
    }
    if (!dragStart_) return;
    switch (tool_) {
        case Tool::pen: {
            dragCurrent_ = p;
            // Points closer than kPenSpacing image pixels to the last kept one are skipped: after
            // (10, 10), (11, 10) is dropped and (11.5, 10) is kept.
            const QPointF last = penPoints_.empty() ? *dragStart_ : penPoints_.back();
            if (penPoints_.empty() || std::hypot(p.x() - last.x(), p.y() - last.y()) >= kPenSpacing)
                penPoints_.push_back(p);
            break;
        }
        case Tool::bucket:
            return;
        default:
            dragCurrent_ = p;
            break;
    }
    update();
}

void ScreenshotEditorCanvas::release() {
    // The end points are copied and cleared first, so a repaint or a callback caused by the commit
    // no longer sees a drag in progress.
    const auto start = dragStart_;
    const auto current = dragCurrent_;
    dragStart_.reset();
    dragCurrent_.reset();
    if (tool_ == Tool::select) {
        if (movingSelection_) {
            finishSelectionMove();
        } else if (start && current) {
            const QRectF r = ScreenshotImageEdits::spannedRect(*start, *current, image_.size());
            // A click or a tiny drag leaves no selection instead of one too small to grab.
            if (r.width() >= kMinimumRegion && r.height() >= kMinimumRegion) {
                selectionRect_ = r;
            } else {
                selectionRect_.reset();
            }
        }
        update();
        return;
    }
    if (tool_ == Tool::pen) {
        std::vector<QPointF> points;
        // The swap empties the preview before the stroke is committed. A plain click still leaves
        // one point to draw; after Escape the list is empty and nothing is committed.
        points.swap(penPoints_);
        if (!points.empty())
            commit(ScreenshotImageEdits::pen(image_, points, color_, strokeWidth(), allocate));
        update();
        return;
    }
    update();
    if (!start || !current) return;
    const QRectF r = ScreenshotImageEdits::spannedRect(*start, *current, image_.size());
    switch (tool_) {
        case Tool::blur:
            if (r.width() >= kMinimumRegion && r.height() >= kMinimumRegion)
                commit(ScreenshotImageEdits::blur(image_, r, allocate));
            break;
        case Tool::crop:
            if (r.width() >= kMinimumRegion && r.height() >= kMinimumRegion) commitCrop(r);
            break;
        // No minimum size applies to these two, because a level or upright stroke may span next to
        // no height or width.
        case Tool::line:
        case Tool::arrow:
            commit(ScreenshotImageEdits::shape(image_, *shapeFor(tool_), *start, *current, color_,
                                               strokeWidth(), allocate));
            break;
        case Tool::rectangle:
        case Tool::ellipse:
            if (r.width() >= kMinimumShape && r.height() >= kMinimumShape)
                commit(ScreenshotImageEdits::shape(image_, *shapeFor(tool_), *start, *current, color_,
                                                   strokeWidth(), allocate));
            break;
        default:
            break;
    }
}

// Lifts a copy of the selected pixels as the patch that follows the pointer; the picture itself
// stays as it is until release. Needs selectionRect_ to be set. Without a patch the move goes on,
// but finishSelectionMove() commits nothing.
void ScreenshotEditorCanvas::beginSelectionMove(QPointF at) {
    movingSelection_ = true;
    selectionMoveStart_ = at;
    selectionMoveOffset_ = QPointF(0, 0);
    ImageEdit patch = ScreenshotImageEdits::crop(image_, *selectionRect_, allocate);
    if (patch.outcome == ImageEditOutcome::outOfMemory) refuse();
    if (patch.outcome == ImageEditOutcome::applied) {
        selectionPatch_ = std::move(patch.image);
    } else {
        selectionPatch_.reset();
    }
}

// Keeps the moved selection inside the picture. For one from x 10 to 40 in a picture 100 wide, dx
// stays between -10 and 60, so a drag of 75 gives 60 and the right edge lands on 100.
QPointF ScreenshotEditorCanvas::clampedSelectionOffset(QPointF offset) const {
    if (!selectionRect_) return offset;
    const QRectF& s = *selectionRect_;
    double dx = std::min(std::max(offset.x(), -s.left()), image_.width() - s.right());
    double dy = std::min(std::max(offset.y(), -s.top()), image_.height() - s.bottom());
    return QPointF(dx, dy);
}

void ScreenshotEditorCanvas::finishSelectionMove() {
    // A press and release without movement must not add an undo step, so a zero offset keeps the
    // selection and changes nothing.
    if (selectionRect_ && selectionPatch_ && selectionMoveOffset_ != QPointF(0, 0)) {
        ImageEdit edit = ScreenshotImageEdits::moveSelection(image_, *selectionRect_, *selectionPatch_,
                                                             selectionMoveOffset_, allocate);
        // Checked ahead of commit() so that a move that was refused or changed nothing leaves the
        // selection in place for another try.
        if (edit.outcome != ImageEditOutcome::applied) {
            if (edit.outcome == ImageEditOutcome::outOfMemory) refuse();
            movingSelection_ = false;
            return;
        }
        commit(std::move(edit));
        movingSelection_ = false;
        selectionRect_.reset();
        selectionPatch_.reset();
        return;
    }
    movingSelection_ = false;
}

void ScreenshotEditorCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    const QRectF d = imageDisplayRect();
    if (d.width() > 0 && d.height() > 0) {
        // The clip must cover only the picture: the frame and the selection outline may reach past
        // its edge.
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(d);
        p.drawImage(d, image_);
        p.restore();
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(d);
    }
    p.setRenderHint(QPainter::Antialiasing);
    drawSelection(p);
    drawPreview(p);
}

void ScreenshotEditorCanvas::drawSelection(QPainter& p) const {
    if (!selectionRect_) return;
    const QRectF v = viewRect(*selectionRect_);
    if (movingSelection_ && selectionPatch_) {
        const QRectF d = imageDisplayRect();
        // The offset is kept in image pixels and scaled for the view: 50 pixels in a picture 1000
        // wide shown at 400 move the patch by 20.
        const QPointF offset(selectionMoveOffset_.x() * d.width() / std::max(image_.width(), 1),
                             selectionMoveOffset_.y() * d.height() / std::max(image_.height(), 1));
        p.fillRect(v, QColor::fromRgbF(1, 1, 1, 0.72f));
        p.drawImage(v.translated(offset), *selectionPatch_);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(dashedOutline());
    p.drawRect(v);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
    p.drawRect(v.adjusted(-1, -1, 1, 1));
}

// Draws the gesture in view coordinates with the plain lineWidth_, where the committed edit uses
// image coordinates and strokeWidth(). Pen strokes come from the collected points, the other tools
// from the two drag points.
void ScreenshotEditorCanvas::drawPreview(QPainter& p) const {
    if (!dragStart_) return;
    QPen pen(color_, lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    const QRectF d = imageDisplayRect();
    const double sx = image_.width() > 0 ? d.width() / image_.width() : 0;
    const double sy = image_.height() > 0 ? d.height() / image_.height() : 0;
    auto toView = [&](QPointF q) { return QPointF(d.left() + q.x() * sx, d.top() + q.y() * sy); };
    if (tool_ == Tool::pen) {
        if (penPoints_.empty()) return;
        QPainterPath path(toView(penPoints_.front()));
        for (std::size_t i = 1; i < penPoints_.size(); ++i) path.lineTo(toView(penPoints_[i]));
        p.setPen(pen);
        p.drawPath(path);
        return;
    }
    if (!dragCurrent_ || tool_ == Tool::select || tool_ == Tool::bucket) return;
    const QRectF v = viewRect(ScreenshotImageEdits::spannedRect(*dragStart_, *dragCurrent_, image_.size()));
    if (v.width() <= 0 || v.height() <= 0) return;
    const QPointF a = toView(*dragStart_);
    const QPointF b = toView(*dragCurrent_);
    p.setPen(pen);
    switch (tool_) {
        case Tool::line:
            p.drawLine(a, b);
            break;
        case Tool::rectangle:
            p.drawRect(v);
            break;
        case Tool::ellipse:
            p.drawEllipse(v);
            break;
        case Tool::arrow: {
            p.drawLine(a, b);
            // The wings grow with the line but never fall below 8 view pixels: width 4 gives 16,
            // width 1 gives 8.
            const auto [l, r] = ScreenshotImageEdits::arrowWings(a, b, std::max(8.0, 4 * lineWidth_));
            p.drawLine(b, l);
            p.drawLine(b, r);
            break;
        }
        // These two show only the region they will act on; the pixels are worked out on release.
        case Tool::blur:
        case Tool::crop:
            p.setPen(dashedOutline());
            p.drawRect(v);
            break;
        default:
            break;
    }
}

}  // namespace tolva
