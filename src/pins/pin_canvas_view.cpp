/*
 * Shows a picture with pen strokes and text notes over it, and turns mouse, wheel and key input
 * into zooming, panning, drawing, erasing and moving. Annotations are kept as fractions of the
 * image rectangle, so they hold at every zoom. A press chooses one gesture, moves feed its
 * temporary state, and the release hands a changed annotation to the history as one step. Scale
 * changes end in zoomDidChange(), which brings the open editor, the cursor and the delegate in
 * line. An open editor is committed before a press, a tool change, undo or redo goes on.
 */
#include "pins/pin_canvas_view.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "common/pin_text_editor.h"
#include "common/text_note_editing.h"
#include "core/annotation_preferences.h"
#include "core/annotation_text_renderer.h"
#include "pins/pin_canvas_delegate.h"
#include "pins/wheel_zoom.h"
#include "platform/scheduler.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// The toolkit reduces an image of a colour table (1 or 8 bits a pixel) to
// less than half its size in that table's own format: a 1-bit image then
// comes out black and white, whatever its two colours, and an 8-bit one is
// only sampled. Its colours spelled out, it is reduced smoothly and right.
QImage reducible(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
            // For an indexed image the alpha test looks at the colour table, so a transparent
            // entry keeps its transparency.
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
        default:
            return image;
    }
}

constexpr double kBackgroundGrey = 0.12;
constexpr double kCheckerDark = 0.24;
constexpr double kCheckerLight = 0.31;
constexpr int kCheckerSize = 16;
constexpr double kBorderRadius = 10;
constexpr double kRingRadius = 9;
// The desktop's separator line on a dark surface: white at 10 %, drawn at
// three quarters of that.
constexpr double kSeparatorAlpha = 0.1 * 0.75;
// Pixel deltas are points already; a wheel reports lines.
constexpr double kPointsPerLine = 10;
// One notch of a common wheel reports an angle of 120, which pans by 120 / 120 × 10 = 10 points.
constexpr double kAngleUnitsPerLine = 120;
constexpr double kMinimumPointSpacing = 0.5;
constexpr double kHitViewPoints = 10;
constexpr double kMinimumHitPixels = 6;

// One pattern for every canvas, made on first use and kept for the life of
// the process.
const QBrush& checkerboardBrush() {
    // The brush is never deleted, so its pixmap is not torn down with the other statics, after the
    // application object has gone.
    static const QBrush* brush = [] {
        QPixmap tile(kCheckerSize, kCheckerSize);
        tile.fill(QColor::fromRgbF(kCheckerDark, kCheckerDark, kCheckerDark));
        QPainter p(&tile);
        const QColor light = QColor::fromRgbF(kCheckerLight, kCheckerLight, kCheckerLight);
        // Two light squares of 8 × 8 on the diagonal of a 16 × 16 tile; repeated side by side,
        // they form the checkerboard.
        p.fillRect(0, 0, kCheckerSize / 2, kCheckerSize / 2, light);
        p.fillRect(kCheckerSize / 2, kCheckerSize / 2, kCheckerSize / 2, kCheckerSize / 2, light);
        p.end();
        return new QBrush(tile);
    }();
    return *brush;
}

QRectF toQRectF(const Rect& r) { return QRectF(r.minX(), r.minY(), r.width(), r.height()); }

bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }

// Maps a fraction of the image to widget coordinates. The offset is a fraction too: with r
// starting at x = 100 and 400 wide, fraction 0.25 and offset 0.1 give 100 + 400 × 0.35 = 240.
QPointF viewPoint(const Rect& r, Point fraction, Point offset) {
    return {r.minX() + r.width() * (fraction.x + offset.x), r.minY() + r.height() * (fraction.y + offset.y)};
}

void drawStroke(QPainter& painter, const AnnotationStroke& stroke, const Rect& r, Point offset) {
    if (stroke.points.isEmpty()) return;
    // The stored width is a fraction of the image width, so a line grows with the zoom: 0.005 is 4
    // points on an image shown 800 wide. Below 1 point it stops shrinking, so that thin lines stay
    // visible in a small pin.
    const double lineWidth = std::max(r.width() * stroke.width, 1.0);
    const QColor color = stroke.color.toQColor();
    // A path with one point has no segment to stroke, so a plain click with the pen is drawn as a
    // filled dot.
    if (stroke.points.size() == 1) {
        const double radius = std::max(lineWidth * 0.5, 0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(viewPoint(r, stroke.points.front(), offset), radius, radius);
        return;
    }
    QPainterPath path(viewPoint(r, stroke.points.front(), offset));
    for (qsizetype i = 1; i < stroke.points.size(); ++i) path.lineTo(viewPoint(r, stroke.points[i], offset));
    painter.strokePath(path, QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

}  // namespace

PinCanvasView::PinCanvasView(const QImage& image, Size naturalSize, QWidget* parent)
    : QWidget(parent),
      image_(image),
      history_(AnnotationDocument{}, kHistoryLimit),
      text_(textHost(), history_) {
    // Without a usable size the pixel dimensions stand in, at least 1 × 1, so that a null image
    // does not bring a zero natural size into later divisions.
    const bool sizeGiven = naturalSize.width > 0 && naturalSize.height > 0;
    viewport_.setNaturalSize(
        sizeGiven ? naturalSize
                  : Size{double(std::max(image.width(), 1)), double(std::max(image.height(), 1))});
    viewport_.setBounds(Rect(0, 0, width(), height()));
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Pinned snip"));
    setAccessibleDescription(
        QStringLiteral("Drag to pan when zoomed. Double-click to toggle fit and 100 percent."));
    // now() reads this clock as long as no other one is set, so it has to run from the start.
    ownClock_.start();
    updateCursor();
}

PinCanvasView::~PinCanvasView() = default;

TextNoteEditing::Host PinCanvasView::textHost() {
    TextNoteEditing::Host host;
    host.canvas = this;
    // Asked anew at each call, so the editing code sees the rectangle and scale of that moment and
    // not those at construction.
    host.space = [this] { return TextNoteEditing::Space{currentImageRect(), naturalSize(), scale()}; };
    host.editorObjectName = QStringLiteral("pinTextEditor");
    host.editorShown = [this] {
        update();
        if (delegate_) delegate_->canvasDidPresentTextEditor(this);
    };
    // The repaint is needed even when the editing has not ended: drawAnnotations() leaves out the
    // edited note while an editor exists, and must now draw it again.
    host.editorRemoved = [this](bool ended) {
        update();
        if (ended && delegate_) delegate_->canvasDidDismissTextEditor(this);
    };
    host.documentChanged = [this] {
        update();
        documentDidChange();
    };
    host.focusLeft = [this] {
        // The click that took the focus must not also start a new note.
        suppressTextCreationUntil_ = now() + kTextCreationSuppression;
        commitTextEditing();
    };
    return host;
}

// --- Viewport ---------------------------------------------------------------

void PinCanvasView::setCustomScale(double scale, std::optional<QPointF> anchor) {
    std::optional<Point> a;
    if (anchor) a = Point{anchor->x(), anchor->y()};
    // When the viewport answers false, neither the editor nor the delegate is told of anything.
    if (!viewport_.setCustomScale(scale, a)) return;
    zoomDidChange();
}

void PinCanvasView::zoomIn() { setCustomScale(scale() * kZoomStep, std::nullopt); }
void PinCanvasView::zoomOut() { setCustomScale(scale() / kZoomStep, std::nullopt); }
void PinCanvasView::zoomToActualSize() { setCustomScale(1, std::nullopt); }

// Unlike setCustomScale(), this notifies the delegate even when the canvas is already in fit mode.
void PinCanvasView::zoomToFit() {
    viewport_.setFit();
    zoomDidChange();
}

// Annotations need no adjusting for the new image, since they are stored as fractions. A natural
// size below 1 in either direction is ignored and the previous one stays.
void PinCanvasView::updateImage(const QImage& image, Size naturalSize) {
    image_ = image;
    if (naturalSize.width >= 1 && naturalSize.height >= 1) viewport_.setNaturalSize(naturalSize);
    // drawImage() checks the reduced copy by its size alone, so a new image of the same size would
    // go on showing the old picture if the copy were kept.
    scaledImage_ = QPixmap();
    viewport_.reclamp();
    zoomDidChange();
}

void PinCanvasView::viewportDidChange() {
    viewport_.reclamp();
    zoomDidChange();
}

void PinCanvasView::zoomDidChange() {
    updateEditorFrame();
    update();
    updateCursor();
    if (delegate_) delegate_->canvasDidChangeZoom(this);
}

void PinCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bounds must be set before viewportDidChange(), which reclamps the viewport against them.
    viewport_.setBounds(Rect(0, 0, width(), height()));
    viewportDidChange();
}

// The order is a ranking: a running pan beats a held Space, which beats the tool. The select tool
// shows the open hand just when there is something to pan.
QCursor PinCanvasView::preferredCursor() const {
    if (panning_) return Qt::ClosedHandCursor;
    if (spaceDown_) return Qt::OpenHandCursor;
    switch (tool_) {
        case PinTool::pen:
        case PinTool::eraser:
            return Qt::CrossCursor;
        case PinTool::text:
            return Qt::IBeamCursor;
        case PinTool::select:
            break;
    }
    return isImageLargerThanView() ? Qt::OpenHandCursor : Qt::ArrowCursor;
}

void PinCanvasView::updateCursor() { setCursor(preferredCursor()); }

void PinCanvasView::clearSpaceDown() {
    spaceDown_ = false;
    updateCursor();
}

void PinCanvasView::setClickThrough(bool clickThrough) {
    if (clickThrough_ == clickThrough) return;
    clickThrough_ = clickThrough;
    update();
}

void PinCanvasView::wheelEvent(QWheelEvent* event) {
    // Accepted before anything else, so that a wheel turn with nothing to scroll does not travel
    // on to the parent widget.
    event->accept();
    const bool precise = !event->pixelDelta().isNull();
    const bool zoom = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if (!zoom) {
        if (!isImageLargerThanView()) return;
        const QPointF d = precise ? QPointF(event->pixelDelta())
                                  : QPointF(event->angleDelta()) / kAngleUnitsPerLine * kPointsPerLine;
        // A pan does not go through zoomDidChange(), because the delegate is promised no call for
        // it; the editor and the repaint are therefore handled here.
        viewport_.panBy(d.x(), d.y());
        // An open editor stays on its note.
        updateEditorFrame();
        update();
        return;
    }
    // One event never more than doubles or halves, whatever a driver bursts.
    const double factor =
        std::clamp(WheelZoom::factor(event->angleDelta(), event->pixelDelta(), kZoomStep), 0.5, 2.0);
    if (factor == 1) return;
    setCustomScale(scale() * factor, event->position());
}

bool PinCanvasView::event(QEvent* event) {
    // A touchpad pinch has no handler of its own in QWidget and is caught here. Its value is the
    // relative change since the last event: 0.05 at scale 2 gives 2 × 1.05 = 2.1.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setCustomScale(scale() * (1 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void PinCanvasView::keyPressEvent(QKeyEvent* event) {
    // Shift is left out on purpose: plus and underscore need it on many keyboards and must still
    // zoom.
    const auto held = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!held) {
        // Zoom keys are anchored at the pointer while it is over the canvas. Elsewhere no anchor
        // is passed, as with zoomIn() and zoomOut().
        const QPointF pointer = mapFromGlobal(QCursor::pos());
        const std::optional<QPointF> anchor =
            rect().contains(pointer.toPoint()) ? std::optional<QPointF>(pointer) : std::nullopt;
        switch (event->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                setCustomScale(scale() * kZoomStep, anchor);
                return;
            case Qt::Key_Minus:
            case Qt::Key_Underscore:
                setCustomScale(scale() / kZoomStep, anchor);
                return;
            case Qt::Key_0:
                zoomToFit();
                return;
            case Qt::Key_9:
                setCustomScale(1, std::nullopt);
                return;
            case Qt::Key_Space:
                spaceDown_ = true;
                setCursor(Qt::OpenHandCursor);
                return;
            default:
                break;
        }
    }
    // Outside the modifier check, so Escape also counts with Ctrl or Alt held. It is consumed even
    // when there is no delegate.
    if (event->key() == Qt::Key_Escape) {
        if (delegate_) delegate_->canvasDidRequestEscape(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinCanvasView::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send releases as part of its auto-repeat; counting those would end the Space
    // mode while the key is still down.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceDown_ = false;
        updateCursor();
    }
    QWidget::keyReleaseEvent(event);
}

void PinCanvasView::focusOutEvent(QFocusEvent* event) {
    // Once the focus is gone, the release of Space goes to another widget, and the flag would stay
    // set without this.
    spaceDown_ = false;
    updateCursor();
    QWidget::focusOutEvent(event);
}

// --- Mouse ------------------------------------------------------------------

void PinCanvasView::mousePressEvent(QMouseEvent* event) { press(event, 1); }

// Qt sends this event in place of the second press, so it has to run the whole press logic;
// otherwise a quick second click with the pen or eraser would do nothing.
void PinCanvasView::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

// Decides what the drag will be, by rank: Ctrl moves the window, Space pans, a double-click edits
// a note or toggles the zoom, and only then does the tool decide. The move and release handlers go
// by the state set here, not by the tool.
void PinCanvasView::press(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    window()->activateWindow();
    // Must be read before setFocus(): taking the focus can run the host's focusLeft, which commits
    // the editing, and the text tool below could no longer tell that this click ended one.
    const bool editorWasOpen = text_.editor() != nullptr;
    setFocus(Qt::MouseFocusReason);
    commitTextEditing();
    const QPointF p = event->position();

    // ⌘-drag is Ctrl+drag here: it moves the pin whatever the tool.
    if (event->modifiers() & Qt::ControlModifier) {
        windowDrag_.emplace(window(), event->globalPosition());
        return;
    }
    if (spaceDown_) {
        panning_ = true;
        lastDragPoint_ = p;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    // Comes before the zoom toggle, so that a double-click on a note edits it instead of changing
    // the scale.
    if (clickCount >= 2 && (tool_ == PinTool::select || tool_ == PinTool::text)) {
        if (const std::optional<QUuid> note = textNote(p)) {
            beginEditing(*note);
            return;
        }
    }
    if (clickCount >= 2 && tool_ == PinTool::select) {
        // Only a custom scale within 0.01 of 1 goes back to fit. A fit that happens to be 100
        // percent becomes a custom 100 percent, which the next double-click turns into fit again.
        if (!zoomMode().isFit() && std::abs(scale() - 1) < 0.01)
            zoomToFit();
        else
            setCustomScale(1, std::nullopt);
        return;
    }
    switch (tool_) {
        case PinTool::select:
            // An annotation under the pointer wins over panning, and panning over moving the
            // window, which is left for an image that fits the view.
            if (beginMove(p)) return;
            if (isImageLargerThanView()) {
                panning_ = true;
                lastDragPoint_ = p;
                setCursor(Qt::ClosedHandCursor);
            } else {
                windowDrag_.emplace(window(), event->globalPosition());
            }
            return;
        case PinTool::pen:
            beginStroke(p);
            return;
        case PinTool::eraser:
            // Erasing works on a copy of the document, and the stored one stays as it is until
            // finishErase(). A press beside the image makes no copy, so dragging onto the image
            // from there erases nothing.
            if (currentImageRect().contains(Point{p.x(), p.y()})) {
                eraserPreview_ = history_.document();
                eraserMadeChange_ = false;
                erase(p);
            }
            return;
        case PinTool::text:
            // The time limit serves for one click: it is cleared whether it has passed or not, so
            // a second click inside the same span can create a note.
            if (suppressTextCreationUntil_) {
                const bool suppressed = now() < *suppressTextCreationUntil_;
                suppressTextCreationUntil_.reset();
                if (suppressed) return;
            }
            // A click that ended an editing creates nothing.
            if (editorWasOpen || text_.editor()) return;
            if (const std::optional<QUuid> note = textNote(p))
                beginEditing(*note);
            else
                beginNewText(p);
            return;
    }
}

void PinCanvasView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (windowDrag_) {
        // Screen coordinates are needed because the canvas moves along with its window, which
        // would shift local ones under the pointer.
        windowDrag_->moveTo(event->globalPosition());
        return;
    }
    if (movingTextId_ || movingStrokeId_) {
        const std::optional<Point> n = normalizedPoint(p);
        // Outside the image the annotation stays at its last offset until the pointer returns.
        if (!n) return;
        // The offset is measured from the press and not summed up from move to move, so an
        // annotation held back at an edge picks up the pointer again without drifting.
        moveDelta_ = clampedMoveDelta({n->x - moveStart_.x, n->y - moveStart_.y});
        update();
        return;
    }
    if (panning_) {
        const QPointF last = lastDragPoint_.value_or(p);
        viewport_.panBy(p.x() - last.x(), p.y() - last.y());
        lastDragPoint_ = p;
        update();
        return;
    }
    if (drawingStroke_) {
        // Points outside the image are skipped. A line that leaves and comes back is joined
        // straight from the last point inside to the first one after the return.
        if (const std::optional<Point> n = normalizedPoint(p)) appendPoint(*n);
        return;
    }
    if (eraserPreview_) erase(p);
}

void PinCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (windowDrag_) {
        windowDrag_.reset();
        return;
    }
    if (movingTextId_ || movingStrokeId_) {
        finishMove();
        return;
    }
    if (panning_) {
        panning_ = false;
        lastDragPoint_.reset();
        updateCursor();
    }
    if (drawingStroke_)
        finishStroke();
    else if (eraserPreview_)
        finishErase();
}

// --- Annotation editing -----------------------------------------------------

double PinCanvasView::penWidth() const {
    const auto& widths = AnnotationPreferences::penWidths;
    const bool inRange = penWidthIndex_ >= 0 && std::size_t(penWidthIndex_) < widths.size();
    // An index outside the list falls back to the second width.
    return widths[inRange ? std::size_t(penWidthIndex_) : 1];
}

void PinCanvasView::setTool(PinTool tool) {
    // Choosing the current tool again returns here and leaves an open editor open.
    if (tool_ == tool) return;
    commitTextEditing();
    tool_ = tool;
    update();
    updateCursor();
}

// What is drawn, as opposed to what is stored: during an erase the two differ, and hit tests for
// notes still read the stored document.
const AnnotationDocument& PinCanvasView::shownDocument() const {
    return eraserPreview_ ? *eraserPreview_ : history_.document();
}

std::optional<Point> PinCanvasView::normalizedPoint(QPointF p) const {
    const Rect r = currentImageRect();
    // Keeps the division below from meeting a zero width or height.
    if (!hasArea(r)) return std::nullopt;
    const Point n{(p.x() - r.minX()) / r.width(), (p.y() - r.minY()) / r.height()};
    // Both edges belong to the image, so exactly 0 and exactly 1 are valid fractions.
    if (n.x < 0 || n.x > 1 || n.y < 0 || n.y > 1) return std::nullopt;
    return n;
}

Size PinCanvasView::imagePixelSize() const { return {double(image_.width()), double(image_.height())}; }

// The image rectangle must have an area, since nothing here guards the division; the callers test
// that first. A point beside the image is pulled to its nearest edge.
Point PinCanvasView::imagePixelPoint(QPointF p) const {
    const Rect r = currentImageRect();
    const Size pixels = imagePixelSize();
    return {std::clamp((p.x() - r.minX()) / r.width(), 0.0, 1.0) * pixels.width,
            std::clamp((p.y() - r.minY()) / r.height(), 0.0, 1.0) * pixels.height};
}

double PinCanvasView::hitTolerance() const {
    const Rect r = currentImageRect();
    // Turns a reach of 10 points on the screen into image pixels: a 2000 pixel image shown 500
    // wide gives 2000 × 10 / 500 = 40. Strongly magnified, the result would shrink to almost
    // nothing, so it never goes below 6.
    return std::max(imagePixelSize().width * kHitViewPoints / std::max(r.width(), 1.0), kMinimumHitPixels);
}

std::optional<QUuid> PinCanvasView::strokeHit(QPointF p) const {
    if (!hasArea(currentImageRect())) return std::nullopt;
    const AnnotationDocument& doc = history_.document();
    const std::optional<qsizetype> index =
        doc.strokeIndex(imagePixelPoint(p), hitTolerance(), imagePixelSize());
    if (!index) return std::nullopt;
    return doc.strokes[*index].id;
}

std::optional<QUuid> PinCanvasView::textNote(QPointF p) const {
    const Rect r = currentImageRect();
    if (!hasArea(r)) return std::nullopt;
    const QList<AnnotationText>& texts = history_.document().texts;
    // The topmost note (drawn last) first.
    for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
        // Measured at the current scale, because the pointer and the origin are in widget
        // coordinates too.
        const Size size = AnnotationTextRenderer::size(*it, naturalSize(), scale());
        const QPointF origin = viewPoint(r, it->position, {});
        if (size.width > 0 && size.height > 0 &&
            Rect(origin.x(), origin.y(), size.width, size.height).contains(Point{p.x(), p.y()}))
            return it->id;
    }
    return std::nullopt;
}

bool PinCanvasView::annotationHit(QPointF point) const {
    return textNote(point).has_value() || strokeHit(point).has_value();
}

// The new stroke lives in liveStroke_, outside the document, until the button is released;
// drawAnnotations() shows it from there.
void PinCanvasView::beginStroke(QPointF p) {
    const std::optional<Point> n = normalizedPoint(p);
    if (!n || !currentImageRect().contains(Point{p.x(), p.y()})) return;
    AnnotationStroke stroke;
    stroke.id = QUuid::createUuid();
    stroke.points = {*n};
    stroke.color = penColor_;
    stroke.width = penWidth();
    stroke.kind = AnnotationStrokeKind::freehand;
    liveStroke_ = std::move(stroke);
    drawingStroke_ = true;
    update();
}

void PinCanvasView::appendPoint(Point n) {
    if (!liveStroke_) return;
    QList<Point>& points = liveStroke_->points;
    if (!points.isEmpty()) {
        // Points closer than half an image point (at 100 %) add nothing.
        const Point last = points.back();
        const Size natural = naturalSize();
        // Measured in natural size and not as shown, so the density of stored points does not
        // depend on the zoom. On an image 800 wide a step of 0.0005 is 0.4 and is dropped, while
        // 0.001 is 0.8 and is kept.
        if (std::hypot((n.x - last.x) * natural.width, (n.y - last.y) * natural.height) <
            kMinimumPointSpacing)
            return;
    }
    points.append(n);
    update();
}

void PinCanvasView::finishStroke() {
    drawingStroke_ = false;
    if (!liveStroke_) return;
    const AnnotationStroke stroke = std::move(*liveStroke_);
    // Taken out before the stroke enters the document, so that no repaint finds it in both places.
    liveStroke_.reset();
    history_.perform([&](AnnotationDocument& d) { d.addStroke(stroke); });
    update();
    documentDidChange();
}

void PinCanvasView::erase(QPointF p) {
    if (!eraserPreview_ || !hasArea(currentImageRect())) return;
    bool removed = eraserPreview_->eraseStroke(imagePixelPoint(p), hitTolerance(), imagePixelSize());
    // textNote() searches the stored document, where a note wiped earlier in this drag still
    // exists. The check against the preview keeps it from being counted as removed again.
    if (const std::optional<QUuid> note = textNote(p); note && eraserPreview_->findText(*note)) {
        eraserPreview_->removeText(*note);
        removed = true;
    }
    if (removed) {
        eraserMadeChange_ = true;
        update();
    }
}

void PinCanvasView::finishErase() {
    if (!eraserPreview_) return;
    const AnnotationDocument preview = std::move(*eraserPreview_);
    // With the preview gone, shownDocument() returns to the stored document, so this also applies
    // to a drag that erased nothing.
    eraserPreview_.reset();
    const bool changed = std::exchange(eraserMadeChange_, false);
    update();
    if (!changed) return;
    // The whole drag is one undo step.
    history_.perform([&](AnnotationDocument& d) { d = preview; });
    documentDidChange();
}

// Returns false when there is nothing to grab, and press() then goes on to panning or moving the
// window. The document is not touched before finishMove(); until then moveDelta_ shifts the
// drawing alone.
bool PinCanvasView::beginMove(QPointF p) {
    const std::optional<Point> n = normalizedPoint(p);
    if (!n) return false;
    // A note lies above the strokes, so it wins.
    const std::optional<QUuid> note = textNote(p);
    const std::optional<QUuid> stroke = note ? std::nullopt : strokeHit(p);
    if (!note && !stroke) return false;
    movingTextId_ = note;
    movingStrokeId_ = stroke;
    moveStart_ = *n;
    moveDelta_ = {};
    update();
    return true;
}

Point PinCanvasView::clampedMoveDelta(Point d) const {
    if (const AnnotationText* note = movingTextId_ ? history_.document().findText(*movingTextId_) : nullptr) {
        // The whole box stays on the picture.
        const Size natural = naturalSize();
        // The box is measured at scale 1 and divided by the natural size, which gives fractions
        // like those of the position, whatever the zoom.
        const Size box = AnnotationTextRenderer::size(*note, natural, 1);
        const Point f{box.width / std::max(natural.width, 1.0), box.height / std::max(natural.height, 1.0)};
        // A note at x = 0.7 with a box 0.2 wide, dragged by 0.3, is held to 1 - 0.2 - 0.7 = 0.1:
        // it ends at 0.8 with its right edge on the image's edge.
        return {std::min(1 - f.x - note->position.x, std::max(d.x, -note->position.x)),
                std::min(1 - f.y - note->position.y, std::max(d.y, -note->position.y))};
    }
    const AnnotationStroke* stroke =
        movingStrokeId_ ? history_.document().findStroke(*movingStrokeId_) : nullptr;
    if (!stroke || stroke->points.isEmpty()) return d;
    // Every point stays on the picture.
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    for (const Point& q : stroke->points) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // A stroke reaching from x = 0.2 to 0.6 can move by -0.2 to 0.4. The same offset goes to all
    // its points, so its shape is kept.
    return {std::min(1 - maxX, std::max(d.x, -minX)), std::min(1 - maxY, std::max(d.y, -minY))};
}

void PinCanvasView::finishMove() {
    // The move state is cleared before the early returns below, so that none of them leaves a move
    // running after the button is up.
    const Point delta = std::exchange(moveDelta_, Point{});
    const std::optional<QUuid> textId = std::exchange(movingTextId_, std::nullopt);
    const std::optional<QUuid> strokeId = std::exchange(movingStrokeId_, std::nullopt);
    update();
    // A plain click on an annotation adds no undo step.
    if (delta.x == 0 && delta.y == 0) return;
    // Looked up again because the annotation may have left the document since the press, for
    // example through an undo during the drag. Nothing is recorded then.
    if (textId && history_.document().findText(*textId)) {
        history_.perform([&](AnnotationDocument& d) {
            for (AnnotationText& t : d.texts) {
                if (t.id != *textId) continue;
                t.position = {t.position.x + delta.x, t.position.y + delta.y};
                break;
            }
        });
        documentDidChange();
        return;
    }
    if (!strokeId || !history_.document().findStroke(*strokeId)) return;
    history_.perform([&](AnnotationDocument& d) {
        for (AnnotationStroke& s : d.strokes) {
            if (s.id != *strokeId) continue;
            for (Point& q : s.points) q = {q.x + delta.x, q.y + delta.y};
            break;
        }
    });
    documentDidChange();
}

void PinCanvasView::documentDidChange() {
    if (delegate_) delegate_->canvasDidChangeDocument(this);
}

void PinCanvasView::undo() {
    // Committed first, so that the history is stepped with no editing still open on a note it may
    // change or remove.
    commitTextEditing();
    if (!history_.undo()) return;
    update();
    documentDidChange();
}

void PinCanvasView::redo() {
    commitTextEditing();
    if (!history_.redo()) return;
    update();
    documentDidChange();
}

// Unfinished strokes, erasures and moves are dropped by clearing their state, so none of them
// reaches the document. Without this a later release event could still commit one.
void PinCanvasView::prepareForClose() {
    spaceDown_ = false;
    panning_ = false;
    lastDragPoint_.reset();
    drawingStroke_ = false;
    liveStroke_.reset();
    eraserPreview_.reset();
    eraserMadeChange_ = false;
    movingTextId_.reset();
    movingStrokeId_.reset();
    moveDelta_ = {};
    windowDrag_.reset();
    // What is typed in an open editor is dropped, not committed.
    text_.cancel();
    update();
}

// --- Text notes -------------------------------------------------------------

double PinCanvasView::now() const {
    // Seconds, from the clock that was set or else counted from construction. Only differences
    // between two readings matter here.
    if (clock_) return clock_->now();
    return double(ownClock_.nsecsElapsed()) / 1e9;
}

void PinCanvasView::beginNewText(QPointF p) {
    commitTextEditing();
    const std::optional<Point> n = normalizedPoint(p);
    const Rect r = currentImageRect();
    if (!n || !hasArea(r)) return;

    AnnotationText provisional;
    provisional.fontSize = kNewTextFontSize;
    // The provisional note serves just to learn how large new text will appear at this scale; the
    // widths below build on that size.
    const double ps = AnnotationTextRenderer::fontSize(provisional, naturalSize(), scale());
    const double pad = ps * AnnotationTextRenderer::paddingRatio;
    const double x = r.minX() + n->x * r.width();
    // The text may run up to the edge of the view or of the image, whichever is nearer, less a
    // margin.
    const double right = std::min(double(width()), r.maxX()) - TextNoteEditing::kRightMargin;
    // Room for three font sizes is kept even close to the right edge. With ps = 20 and pad = 4, 30
    // points of space still give a box of 68 and a text width of 60, while 300 points give 300 and
    // 292.
    const double boxWidth = std::max(3 * ps + 2 * pad, right - x);
    const double textWidth = std::max(3 * ps, boxWidth - 2 * pad);
    // Stored as a fraction of the image width, so the wrapping follows the zoom: 292 on an image
    // shown 800 wide becomes 0.365.
    const double maxWidth = std::clamp(r.width() >= 1 ? textWidth / r.width() : textWidth, 0.03, 1.0);

    // The missing id marks a note that is not in the document yet. A click at the very bottom, say
    // y = 0.99, is lifted to 0.95 so that the text does not start on the edge itself.
    text_.note() =
        TextNoteEditing::Note{std::nullopt, {std::clamp(n->x, 0.0, 1.0), std::clamp(n->y, 0.0, 0.95)},
                              penColor_,    kNewTextFontSize,
                              maxWidth,     false};
    text_.present(text_.noteWith({}));
}

void PinCanvasView::beginEditing(const QUuid& noteId) {
    commitTextEditing();
    text_.beginExisting(noteId);
}

void PinCanvasView::updateEditorFrame() {
    PinTextEditor* editor = text_.editor();
    const Rect r = currentImageRect();
    if (!editor || !hasArea(r)) return;
    text_.restyle();
    // Read after restyle(), so that a frame changed by the new style is the one being moved. Only
    // its corner is set here; fitToText() comes last, when style and place are settled.
    QRectF frame = editor->frame();
    frame.moveTopLeft(viewPoint(r, text_.note().position, {}));
    editor->setFrame(frame);
    text_.fitToText();
}

void PinCanvasView::commitTextEditing() { text_.commit(); }

void PinCanvasView::cancelTextEditing() { text_.cancel(); }

// --- Drawing ----------------------------------------------------------------

void PinCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.fillRect(bounds, QColor::fromRgbF(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));

    const Rect r = currentImageRect();
    if (hasArea(r)) {
        const QRectF imageRect = toQRectF(r);
        const QRectF visible = imageRect.intersected(bounds);
        painter.save();
        // The checkerboard goes under the image and shows through its transparent parts; the clip
        // keeps both to the part of the image inside the widget.
        painter.setClipRect(visible);
        painter.fillRect(imageRect, checkerboardBrush());
        drawImage(painter, r);
        painter.restore();

        painter.save();
        // Keeps thick lines and long notes from spilling over the image's edge onto the grey
        // background.
        painter.setClipRect(imageRect);
        painter.setRenderHint(QPainter::Antialiasing);
        drawAnnotations(painter, r);
        painter.restore();
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, kSeparatorAlpha), 1));
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kBorderRadius, kBorderRadius);
    if (clickThrough_) {
        painter.setPen(QPen(TolvaTheme::pinsNS(), 2));
        painter.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), kRingRadius, kRingRadius);
    }
}

void PinCanvasView::drawImage(QPainter& painter, const Rect& r) {
    const QRectF target = toQRectF(r);
    if (scale() >= 1) {
        // Magnified pixels stay sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, image_);
        // A reduced copy from an earlier zoom is not kept beside the pixels.
        scaledImage_ = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Reduced to device pixels, so the copy is sharp on a scaled display: 300 points at a ratio of
    // 2 need 600 pixels. A side never falls below 1, as an empty pixmap could not be drawn.
    const QSize pixels = (target.size() * ratio).toSize().expandedTo(QSize(1, 1));
    // Smooth scaling is costly, so the copy is rebuilt only when its pixel size changes; repaints
    // for a pan or a pen stroke reuse it.
    if (scaledImage_.isNull() || scaledImage_.size() != pixels) {
        scaledImage_ = QPixmap::fromImage(
            reducible(image_).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaledImage_.setDevicePixelRatio(ratio);
    }
    // The source rectangle counts in the pixmap's own pixels, hence the full size and not one
    // divided by the device pixel ratio.
    painter.drawPixmap(target, scaledImage_, QRectF(QPointF(0, 0), QSizeF(scaledImage_.size())));
}

void PinCanvasView::drawAnnotations(QPainter& painter, const Rect& r) const {
    const AnnotationDocument& doc = shownDocument();
    for (const AnnotationStroke& s : doc.strokes) {
        // Left out here and drawn at the end with its offset; otherwise it would show at its old
        // place as well.
        if (movingStrokeId_ && s.id == *movingStrokeId_) continue;
        drawStroke(painter, s, r, {});
    }
    // The stroke being drawn lies over the finished ones but under the notes, just where it will
    // be once it is added.
    if (liveStroke_) drawStroke(painter, *liveStroke_, r, {});
    const Size natural = naturalSize();
    const double s = scale();
    const auto drawNote = [&](const AnnotationText& note, Point offset) {
        const QPointF origin = viewPoint(r, note.position, offset);
        painter.save();
        AnnotationTextRenderer::draw(painter, note, Point{origin.x(), origin.y()}, natural, s);
        painter.restore();
    };
    for (const AnnotationText& note : doc.texts) {
        if (movingTextId_ && note.id == *movingTextId_) continue;
        // The editor shows the note it edits.
        if (text_.editor() && text_.note().id && note.id == *text_.note().id) continue;
        drawNote(note, {});
    }
    // What is being moved is drawn over everything else. Its place in the document's order does
    // not change, so after the release it may lie beneath other annotations again.
    if (movingStrokeId_) {
        if (const AnnotationStroke* moving = doc.findStroke(*movingStrokeId_))
            drawStroke(painter, *moving, r, moveDelta_);
    }
    if (movingTextId_) {
        if (const AnnotationText* moving = doc.findText(*movingTextId_)) drawNote(*moving, moveDelta_);
    }
}

}  // namespace tolva
