/*
 * Turns pointer input on a see-through widget into strokes and text notes in an undoable document,
 * and paints the result. Positions are stored as fractions of the canvas size, while input and
 * painting use view points, so most methods convert between the two. Committed ink lives in a
 * cached image that inkDidChange marks stale and the next paint rebuilds; a moving item and the
 * live stroke are painted over it. Strokes, erasures and moves go through history_.perform,
 * followed by documentDidChange, which also tells the owner. Undo, redo, clear and a tool change
 * first commit open text and the live stroke. The eyedropper and inspector read display snapshots,
 * mapped through the frame given to setScreenFrame.
 */
#include "screendraw/screen_draw_canvas_view.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QColorSpace>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>

#include "core/annotation_shape_geometry.h"
#include "core/annotation_text_renderer.h"
#include "screendraw/ink_outline.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

constexpr double kBoxMargin = 8;
// Widens a note's hit box on each side, so a note of 50 by 20 points can be grabbed within 58 by
// 28.
constexpr double kMoveHitInset = 4;
constexpr double kToastFade = 0.18;

// Guards divisors: an extent of 0 becomes 1, so a widget with no size yet does not cause a
// division by zero.
double orOne(double v) { return std::max(v, 1.0); }

QFont labelFont(double pixelSize, QFont::Weight weight, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // Qt takes pixel sizes as whole numbers, hence the rounding.
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

}  // namespace

// textHost() runs while members are still being built. That works because it only stores this and
// closures and reads no member itself; keep it that way.
ScreenDrawCanvasView::ScreenDrawCanvasView(IScheduler& scheduler, HUD* hud, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      hud_(hud),
      history_(AnnotationDocument{}, kHistoryLimit),
      text_(textHost(), history_),
      copyFeedbackTask_(scheduler) {
    // Note sizes are fractions: the font size of the canvas height, the wrap width of its width.
    // On a canvas 1000 points high, 0.02 stands for 20 points. beginNewText replaces both values.
    text_.note().fontSize = 0.02;
    text_.note().maxWidth = 0.6;
    // Together these keep Qt from filling the widget before a paint, so what lies behind can show
    // through. paintCanvas clears the dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is held, and the eyedropper and
    // inspector could not follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Screen drawing canvas"));
    setAccessibleDescription(QStringLiteral(
        "Drag to draw or use the text tool. Press Escape, right-click, or the same shortcut to stop "
        "drawing."));
    updateCursor();
}

ScreenDrawCanvasView::~ScreenDrawCanvasView() = default;

TextNoteEditing::Host ScreenDrawCanvasView::textHost() {
    TextNoteEditing::Host host;
    host.canvas = this;
    // Measured at each call, so the text editor works with the current size after a resize.
    host.space = [this] {
        const Size size = canvasSize();
        return TextNoteEditing::Space{Rect(Point{0, 0}, size), size, 1};
    };
    host.editorObjectName = QStringLiteral("screenDrawTextEditor");
    host.editorAccessibleName = QStringLiteral("Text annotation editor");
    host.keepsTextAsTyped = true;
    // renderInkCache leaves out the note that is open in the editor, so the cache must be rebuilt
    // when an editor appears or the old text would show beneath it.
    host.editorShown = [this] { inkDidChange(); };
    // The note the editor covered shows again, even when nothing changed.
    host.editorRemoved = [this](bool) { inkDidChange(); };
    host.documentChanged = [this] { documentDidChange(); };
    host.focusLeft = [this] {
        // The click that took the focus must not also start a new note.
        suppressTextCreationUntil_ = now() + kTextCreationSuppression;
        commitTextEditing();
    };
    return host;
}

// Only stores the geometry and does not repaint. setBackdrop reads screenFrame_ while composing
// its image, so the frame has to be set before it.
void ScreenDrawCanvasView::setScreenFrame(const Rect& unionFrame, std::vector<DisplayGeometry> displays) {
    screenFrame_ = unionFrame;
    displays_ = std::move(displays);
}

Size ScreenDrawCanvasView::canvasSize() const { return Size{double(width()), double(height())}; }

double ScreenDrawCanvasView::now() const { return scheduler_.now(); }

// --- Coordinates ------------------------------------------------------------

Point ScreenDrawCanvasView::normalized(QPointF p) const {
    // Clamps, so a drag past the edge ends on the edge: at width 800, x = 900 gives 1.125 and is
    // stored as 1. NaN is caught first, because the min and max below would turn it into 1.
    const auto fraction = [](double v, double extent) {
        const double f = v / orOne(extent);
        if (std::isnan(f)) return 0.0;
        return std::max(0.0, std::min(1.0, f));
    };
    return Point{fraction(p.x(), width()), fraction(p.y(), height())};
}

// Unlike normalized, this refuses a point outside the canvas instead of pulling it to the edge,
// for callers that must then do nothing.
std::optional<Point> ScreenDrawCanvasView::normalizedPoint(QPointF p) const {
    if (width() <= 0 || height() <= 0) return std::nullopt;
    const double x = p.x() / width();
    const double y = p.y() / height();
    // Both edges count as inside. Written as a negated test so that NaN, which fails each
    // comparison, is refused too.
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) return std::nullopt;
    return Point{x, y};
}

// --- Owner's operations -----------------------------------------------------

void ScreenDrawCanvasView::resetHistory(const AnnotationDocument& document) {
    history_.reset(document);
    // Repaints without calling onChange, as the new document came in from the caller and is not an
    // edit made here.
    inkDidChange();
}

// Picking the current tool again does nothing, so a ruler measurement survives it. Otherwise open
// text and the live stroke are committed before tool_ changes, and the marks of the inspection
// tools are dropped so that none reappears when its tool is next chosen.
void ScreenDrawCanvasView::setTool(ScreenDrawTool tool) {
    if (tool == tool_) return;
    commitTextEditing();
    commitLiveStroke();
    tool_ = tool;
    rulerStart_.reset();
    rulerEnd_.reset();
    inspectorPoint_.reset();
    sampledColor_.reset();
    samplePoint_.reset();
    copiedHex_.reset();
    // The task's only job is to clear copiedHex_, which has just been done.
    copyFeedbackTask_.cancel();
    update();
    updateCursor();
}

void ScreenDrawCanvasView::updateCursor() {
    switch (tool_) {
        case ScreenDrawTool::text:
            setCursor(Qt::IBeamCursor);
            break;
        case ScreenDrawTool::move:
            setCursor(Qt::OpenHandCursor);
            break;
        default:
            setCursor(Qt::CrossCursor);
            break;
    }
}

void ScreenDrawCanvasView::setInspectionSnapshots(std::vector<DisplaySnapshot> snapshots) {
    inspectionSnapshots_ = std::move(snapshots);
    // The converted bitmaps are keyed by display id. Left in place, they would keep supplying the
    // old pixels for a display that appears in both sets.
    inspectionBitmaps_.clear();
    if (tool_.isInspectionTool()) update();
}

// Composes the snapshots into one image laid out like the canvas. The old backdrop is dropped
// first, so an empty list removes it.
void ScreenDrawCanvasView::setBackdrop(const std::vector<DisplaySnapshot>& snapshots) {
    backdrop_ = QImage();
    if (snapshots.empty() || width() <= 0 || height() <= 0) {
        update();
        return;
    }
    // The sharpest display sets the resolution, with 1 as the floor. A canvas of 1000 by 500
    // points over displays of scale 1 and 2 gets an image of 2000 by 1000 pixels, and the scale 1
    // snapshot is enlarged into it.
    double scale = 1;
    for (const DisplaySnapshot& s : snapshots) scale = std::max(scale, s.display.scale);
    QImage image(QSize(int(std::ceil(width() * scale)), int(std::ceil(height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    // Displays of different sizes can leave parts of the union frame uncovered; those parts stay
    // black.
    image.fill(Qt::black);
    // Set before the painter opens, so the targets below can be given in view points.
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const DisplaySnapshot& s : snapshots) {
        const Rect& f = s.display.frame;
        // Display frames have y growing upwards and the canvas has it growing downwards, so the
        // top is measured from the union's maxY. With a union maxY of 1080 and a display maxY of
        // 900, the snapshot starts 180 points down.
        const QRectF target(f.minX() - screenFrame_.minX(), screenFrame_.maxY() - f.maxY(), f.width(),
                            f.height());
        p.drawImage(target, s.image);
    }
    // The painter has to finish first: Qt makes a deep copy of an image that is still being
    // painted on, instead of sharing its pixels.
    p.end();
    backdrop_ = image;
    update();
}

// Works from the ink cache, rendering it if it is stale or of another ratio. The live stroke, an
// item being moved and a note open in the editor are therefore not part of the outline. Asking for
// a ratio other than the screen's also makes the next paint render the cache again.
std::vector<QRect> ScreenDrawCanvasView::committedInkOutline(double ratio) {
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (!inkCacheValid_ || inkCache_.devicePixelRatio() != ratio || inkCache_.size() != pixels)
        renderInkCache(ratio);
    return inkOutline(inkCache_, 24);
}

void ScreenDrawCanvasView::commitLiveStroke() {
    if (!liveStroke_) return;
    // Copied and cleared before the history is touched, so a callback that ends up here again
    // finds no live stroke and cannot add it twice.
    const AnnotationStroke stroke = *liveStroke_;
    liveStroke_.reset();
    // Freehand ink is kept at any length, so a plain click leaves a dot. Shapes must reach a
    // minimum length.
    bool keep = stroke.kind == AnnotationStrokeKind::freehand;
    if (!keep) {
        const std::optional<Point> first = stroke.startPoint();
        const std::optional<Point> last = stroke.endPoint();
        // The length is taken in points, each axis scaled by its own extent. On a canvas of 1000
        // by 500, a difference of 0.01 on both axes is 10 by 5 points, about 11.2 long.
        keep = first && last &&
               std::hypot((last->x - first->x) * width(), (last->y - first->y) * height()) >=
                   kMinimumShapeLength;
    }
    if (!keep) {
        // The rejected stroke was already painted as live ink and has to be wiped from the screen,
        // but the document is unchanged, so onChange is not called.
        update();
        return;
    }
    history_.perform([&](AnnotationDocument& d) { d.addStroke(stroke); });
    documentDidChange();
}

void ScreenDrawCanvasView::undo() {
    // Unfinished work is committed first, so undoing in the middle of a drag takes back the stroke
    // being drawn and not the one before it.
    commitTextEditing();
    commitLiveStroke();
    // Asked only after the commits above, since they can add a step to a history that was empty.
    if (!history_.canUndo()) return;
    history_.undo();
    documentDidChange();
}

void ScreenDrawCanvasView::redo() {
    commitTextEditing();
    commitLiveStroke();
    // The commits above can edit the history, so whether a redo is possible is decided only now.
    if (!history_.canRedo()) return;
    history_.redo();
    documentDidChange();
}

void ScreenDrawCanvasView::clear() {
    commitTextEditing();
    commitLiveStroke();
    // Clearing an empty canvas must not leave an undo step that changes nothing.
    if (history_.document().isEmpty()) return;
    // Done as an edit, not as a history reset, so that clearing can be undone.
    history_.perform([](AnnotationDocument& d) { d = AnnotationDocument{}; });
    documentDidChange();
}

// For changes to the document itself. Where only the picture changes, as when a move starts or an
// editor opens, inkDidChange is called alone and the owner hears nothing.
void ScreenDrawCanvasView::documentDidChange() {
    inkDidChange();
    if (onChange) onChange();
}

void ScreenDrawCanvasView::inkDidChange() {
    // Only marks the cache. The rendering waits for the next paint or outline request, so several
    // changes in a row cost one render.
    inkCacheValid_ = false;
    update();
}

// --- Hit testing ------------------------------------------------------------

double ScreenDrawCanvasView::hitTolerance() const { return std::max(penWidth_ * 1.6, 8.0); }

std::optional<QUuid> ScreenDrawCanvasView::textNote(QPointF p) const {
    const QList<AnnotationText>& texts = history_.document().texts;
    const Size size = canvasSize();
    // Goes from last to first because renderInkCache draws notes in list order, which puts the
    // last one on top where notes overlap.
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        const AnnotationText& note = texts[i];
        const Size box = AnnotationTextRenderer::size(note, size, 1);
        // A note without a measurable box is skipped; the inset below would otherwise give it a
        // target of its own.
        if (!(box.width > 0 && box.height > 0)) continue;
        const QRectF r =
            QRectF(note.position.x * size.width, note.position.y * size.height, box.width, box.height)
                .adjusted(-kMoveHitInset, -kMoveHitInset, kMoveHitInset, kMoveHitInset);
        if (r.contains(p)) return note.id;
    }
    return std::nullopt;
}

// The hit radius follows the current pen and not the stroke's own width: a pen of 10 points gives
// 16, while a pen of 3 gives 4.8, raised to the floor of 8.
std::optional<QUuid> ScreenDrawCanvasView::strokeId(QPointF p) const {
    const std::optional<qsizetype> index =
        history_.document().strokeIndex(Point{p.x(), p.y()}, hitTolerance(), canvasSize());
    if (!index) return std::nullopt;
    return history_.document().strokes[*index].id;
}

// Removes one item per call, trying notes first because they are drawn above strokes. An eraser
// drag calls this on each move, so each item it removes becomes its own history step.
void ScreenDrawCanvasView::erase(QPointF p) {
    if (const std::optional<QUuid> note = textNote(p)) {
        history_.perform([&](AnnotationDocument& d) { d.removeText(*note); });
        documentDidChange();
        return;
    }
    const Point at{p.x(), p.y()};
    // Probed before perform, so dragging the eraser over empty canvas does not pass empty edits to
    // the history.
    if (!history_.document().strokeIndex(at, hitTolerance(), canvasSize())) return;
    const double tolerance = hitTolerance();
    const Size size = canvasSize();
    history_.perform([&](AnnotationDocument& d) { d.eraseStroke(at, tolerance, size); });
    documentDidChange();
}

// --- Moving -----------------------------------------------------------------

void ScreenDrawCanvasView::beginMove(QPointF p) {
    // An open editor is committed before the hit test, so the test sees the note as it was last
    // typed.
    commitTextEditing();
    setFocus(Qt::OtherFocusReason);
    const std::optional<Point> n = normalizedPoint(p);
    if (!n) return;
    if (const std::optional<QUuid> note = textNote(p)) {
        // Only one of the two ids is set at a time. The code that clamps and finishes a move looks
        // at the text id first and would ignore a stroke if a stale one were left.
        movingTextId_ = note;
        movingStrokeId_.reset();
    } else if (const std::optional<QUuid> stroke = strokeId(p)) {
        movingStrokeId_ = stroke;
        movingTextId_.reset();
    } else {
        return;
    }
    moveStart_ = *n;
    moveDelta_ = {};
    // Rebuilds the cache without the picked item, which paintCanvas then draws separately at
    // moveDelta_. Otherwise a copy would stay behind at the old place.
    inkDidChange();
}

void ScreenDrawCanvasView::updateMove(QPointF p) {
    if (!movingTextId_ && !movingStrokeId_) return;
    const std::optional<Point> n = normalizedPoint(p);
    if (!n) return;
    // Measured from the press point and not from the previous move, so clamping at an edge builds
    // up no drift: when the pointer comes back, the item is under it again.
    moveDelta_ = clampedMoveDelta(Point{n->x - moveStart_.x, n->y - moveStart_.y});
    // The document and the cached ink stay as they are during the drag, so a repaint is enough.
    update();
}

// Limits an offset, in canvas fractions, so that the item's box stays within 0..1 on both axes. If
// the item can't be found, the offset comes back unchanged, and finishMove looks it up again
// before editing.
Point ScreenDrawCanvasView::clampedMoveDelta(Point offset) const {
    // Accepts a lower bound above the upper one, which happens when the item is larger than the
    // canvas and which std::clamp does not allow. The upper bound then wins.
    const auto clampAxis = [](double v, double lower, double upper) {
        return std::min(upper, std::max(v, lower));
    };
    const AnnotationDocument& doc = history_.document();
    if (const AnnotationText* note = movingTextId_ ? doc.findText(*movingTextId_) : nullptr) {
        const Size size = canvasSize();
        const Size box = AnnotationTextRenderer::size(*note, size, 1);
        const double bw = box.width / orOne(size.width);
        const double bh = box.height / orOne(size.height);
        // A note at x 0.7 that is 0.2 wide may move by -0.7 to 0.1, so an offset of 0.25 is cut to
        // 0.1 and the note ends flush with the right edge.
        return Point{clampAxis(offset.x, -note->position.x, 1 - bw - note->position.x),
                     clampAxis(offset.y, -note->position.y, 1 - bh - note->position.y)};
    }
    if (const AnnotationStroke* stroke = movingStrokeId_ ? doc.findStroke(*movingStrokeId_) : nullptr;
        stroke && !stroke->points.isEmpty()) {
        // The bounds come from the points alone, without the line width, so a thick stroke moved
        // to the edge can reach past it by half its width.
        double minX = 1, minY = 1, maxX = 0, maxY = 0;
        minX = maxX = stroke->points.front().x;
        minY = maxY = stroke->points.front().y;
        for (const Point& pt : stroke->points) {
            minX = std::min(minX, pt.x);
            maxX = std::max(maxX, pt.x);
            minY = std::min(minY, pt.y);
            maxY = std::max(maxY, pt.y);
        }
        return Point{clampAxis(offset.x, -minX, 1 - maxX), clampAxis(offset.y, -minY, 1 - maxY)};
    }
    return offset;
}

void ScreenDrawCanvasView::finishMove() {
    // The move state is copied and cleared before the edit, so the rebuilt cache holds the item
    // again and callbacks see no move in progress.
    const Point delta = moveDelta_;
    const std::optional<QUuid> textId = movingTextId_;
    const std::optional<QUuid> strokeIdValue = movingStrokeId_;
    movingTextId_.reset();
    movingStrokeId_.reset();
    moveDelta_ = {};
    inkDidChange();
    // A click without a drag ends here: the item is back in the cache and no history step is made.
    if (delta.x == 0 && delta.y == 0) return;
    const AnnotationDocument& doc = history_.document();
    // The item can disappear during the drag, for example through an undo, so it is looked up
    // again before an edit is recorded.
    if (textId && doc.findText(*textId)) {
        history_.perform([&](AnnotationDocument& d) {
            for (AnnotationText& t : d.texts) {
                if (t.id != *textId) continue;
                t.position = Point{t.position.x + delta.x, t.position.y + delta.y};
                break;
            }
        });
        documentDidChange();
    } else if (strokeIdValue && doc.findStroke(*strokeIdValue)) {
        history_.perform([&](AnnotationDocument& d) {
            for (AnnotationStroke& s : d.strokes) {
                if (s.id != *strokeIdValue) continue;
                // Each point gets the same offset, which keeps the stroke's shape; the clamping
                // has already been applied to the offset.
                for (Point& pt : s.points) pt = Point{pt.x + delta.x, pt.y + delta.y};
                break;
            }
        });
        documentDidChange();
    }
}

// --- Pointer and keys -------------------------------------------------------

void ScreenDrawCanvasView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (onExit) onExit();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (!isActiveWindow()) activateWindow();
    const QPointF p = event->position();
    // Half-open, as pixel positions are: x equal to width() already lies outside. Such a press
    // leaves pressed_ false, so the moves and the release that follow it don't draw.
    if (!(p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height())) return;
    pressed_ = true;
    switch (tool_) {
        case ScreenDrawTool::text: {
            // This press is the one that took the focus from the editor. It is used up here, so
            // that ending a note does not open another at the click.
            if (suppressTextCreationUntil_ && now() < *suppressTextCreationUntil_) {
                suppressTextCreationUntil_.reset();
                return;
            }
            suppressTextCreationUntil_.reset();
            // With an editor open, a click elsewhere only finishes that note; it takes a second
            // click to start or edit another.
            if (text_.editor()) {
                commitTextEditing();
                return;
            }
            if (const std::optional<QUuid> note = textNote(p))
                beginEditing(*note);
            else
                beginNewText(p);
            return;
        }
        case ScreenDrawTool::move:
            beginMove(p);
            return;
        case ScreenDrawTool::eyedropper:
            updateEyedropper(p, true);
            return;
        case ScreenDrawTool::ruler:
            rulerStart_ = p;
            rulerEnd_ = p;
            update();
            return;
        case ScreenDrawTool::inspector:
            inspectorPoint_ = p;
            update();
            return;
        default:
            break;
    }
    // Only the pen, the shape tools and the eraser get this far; the other tools returned above.
    commitTextEditing();
    setFocus(Qt::OtherFocusReason);
    if (tool_ == ScreenDrawTool::eraser) {
        erase(p);
        return;
    }
    AnnotationStroke stroke;
    stroke.id = QUuid::createUuid();
    stroke.color = penColor_;
    // Stored as a fraction of the canvas width, which drawStroke multiplies back: a pen of 4
    // points on a canvas 1000 wide is stored as 0.004.
    stroke.width = penWidth_ / orOne(width());
    const Point n = normalized(p);
    if (const std::optional<AnnotationStrokeKind> kind = tool_.shapeKind()) {
        stroke.kind = *kind;
        // A shape holds exactly a start and an end, equal until the first drag. dragShape relies
        // on the first point being there.
        stroke.points = {n, n};
    } else {
        stroke.kind = AnnotationStrokeKind::freehand;
        stroke.points = {n};
    }
    liveStroke_ = stroke;
    update(liveSegmentRect(0));
}

void ScreenDrawCanvasView::appendPenPoint(QPointF position) {
    if (!liveStroke_) return;
    const Point n = normalized(position);
    if (!liveStroke_->points.isEmpty()) {
        const Point last = liveStroke_->points.back();
        const double distance = std::hypot((n.x - last.x) * width(), (n.y - last.y) * height());
        // Points too close to the last one are dropped, which keeps slow drags from piling up
        // points. The distance is in view points, so the spacing does not depend on the canvas
        // size.
        if (std::isnan(distance) || distance < kMinimumPointSpacing) return;
    }
    liveStroke_->points.append(n);
    // Starts at the second to last point, so only the new segment is repainted. With 5 points that
    // is index 3; with a single point the result is -1, which liveSegmentRect raises to 0.
    update(liveSegmentRect(liveStroke_->points.size() - 2));
}

// Replaces the end point on each move and keeps the start. With constrained set, lines and arrows
// snap to steps of 45 degrees, and rectangles and ellipses take the longer side for both.
void ScreenDrawCanvasView::dragShape(QPointF position, bool constrained) {
    if (!liveStroke_ || liveStroke_->points.isEmpty()) return;
    const Point start = liveStroke_->points.front();
    Point end = normalized(position);
    if (constrained) {
        const double sx = start.x * width(), sy = start.y * height();
        const double dx = end.x * width() - sx, dy = end.y * height() - sy;
        const double length = std::hypot(dx, dy);
        // With almost no distance there is no meaningful direction to snap to, so the raw end
        // point is used.
        if (length > 0.01) {
            if (liveStroke_->kind == AnnotationStrokeKind::line ||
                liveStroke_->kind == AnnotationStrokeKind::arrow) {
                const double step = M_PI / 4;
                // A drag of 100 by 20 points has an angle of about 11.3 degrees, which rounds to
                // 0. The line becomes horizontal and keeps its length of about 102.
                const double a = std::round(std::atan2(dy, dx) / step) * step;
                end = normalized(QPointF(sx + length * std::cos(a), sy + length * std::sin(a)));
            } else {
                // The longer side sets both, and each axis keeps its sign: a drag of -30 by 50
                // becomes -50 by 50.
                const double m = std::max(std::abs(dx), std::abs(dy));
                end = normalized(QPointF(sx + (dx < 0 ? -m : m), sy + (dy < 0 ? -m : m)));
            }
        }
    }
    // Taken before the points change. The repaint must cover the old shape as well as the new one,
    // or a shrinking shape would leave traces.
    const QRect before = liveSegmentRect(0);
    liveStroke_->points = {start, end};
    update(before.united(liveSegmentRect(0)));
}

void ScreenDrawCanvasView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // pressed_ is tested as well as the button, because the button may have gone down outside the
    // canvas or in a press that was ignored.
    if (!(event->buttons() & Qt::LeftButton) || !pressed_) {
        // Hovering: only the inspection tools follow the pointer.
        if (!rect().contains(p.toPoint())) return;
        if (tool_ == ScreenDrawTool::inspector) {
            inspectorPoint_ = p;
            update();
        } else if (tool_ == ScreenDrawTool::eyedropper) {
            updateEyedropper(p, false);
        }
        return;
    }
    switch (tool_) {
        case ScreenDrawTool::pen:
            appendPenPoint(p);
            break;
        case ScreenDrawTool::line:
        case ScreenDrawTool::arrow:
        case ScreenDrawTool::rectangle:
        case ScreenDrawTool::ellipse:
            // Shift is read at each move, so the constraint can be switched on and off in the
            // middle of a drag.
            dragShape(p, event->modifiers() & Qt::ShiftModifier);
            break;
        case ScreenDrawTool::eraser:
            erase(p);
            break;
        case ScreenDrawTool::move:
            updateMove(p);
            break;
        case ScreenDrawTool::eyedropper:
            updateEyedropper(p, false);
            break;
        case ScreenDrawTool::ruler:
            rulerEnd_ = p;
            update();
            break;
        case ScreenDrawTool::inspector:
            inspectorPoint_ = p;
            update();
            break;
        case ScreenDrawTool::text:
            break;
    }
}

void ScreenDrawCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (!wasPressed) return;
    const QPointF p = event->position();
    // A press with the move tool that picked nothing up falls through to the last branch, where
    // commitLiveStroke returns at once for want of a stroke. The text tool and the eraser end
    // there as well.
    if (tool_ == ScreenDrawTool::move && (movingTextId_ || movingStrokeId_)) {
        finishMove();
    } else if (tool_ == ScreenDrawTool::inspector) {
        inspectorPoint_ = p;
        update();
    } else if (tool_ == ScreenDrawTool::ruler) {
        rulerEnd_ = p;
        update();
    } else if (tool_ == ScreenDrawTool::eyedropper) {
        // Samples and copies again, so the colour under the release point replaces the one taken
        // at the press.
        updateEyedropper(p, true);
    } else {
        commitLiveStroke();
    }
}

void ScreenDrawCanvasView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    clearInspectionHover();
}

// Drops what followed the pointer. The ruler only repaints: its end points are kept, so a finished
// measurement stays on screen after the pointer leaves.
void ScreenDrawCanvasView::clearInspectionHover() {
    if (tool_ == ScreenDrawTool::eyedropper) {
        sampledColor_.reset();
        samplePoint_.reset();
        copiedHex_.reset();
        copyFeedbackTask_.cancel();
        update();
    } else if (tool_ == ScreenDrawTool::inspector) {
        inspectorPoint_.reset();
        update();
    } else if (tool_ == ScreenDrawTool::ruler) {
        update();
    }
}

void ScreenDrawCanvasView::escape() {
    // The first Escape abandons the text being edited; only with no editor open does Escape leave
    // drawing.
    if (text_.editor()) {
        cancelTextEditing();
        return;
    }
    if (onExit) onExit();
}

void ScreenDrawCanvasView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        escape();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ScreenDrawCanvasView::event(QEvent* event) { return QWidget::event(event); }

void ScreenDrawCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Strokes and notes are stored as fractions, so they need rendering anew at the new size. Qt
    // repaints a resized widget by itself, hence no update() here.
    inkCacheValid_ = false;
}

// --- Colour tools -----------------------------------------------------------

// Displays are looked up in the canvas's own top-down space, where a
// display holds its left and top edges and its right and bottom edges
// belong to the neighbour, as Qt's pixel positions do.
QRectF ScreenDrawCanvasView::viewRect(const DisplayGeometry& display) const {
    const Rect& f = display.frame;
    return QRectF(f.minX() - screenFrame_.minX(), screenFrame_.maxY() - f.maxY(), f.width(), f.height());
}

// Finds the snapshot under a view point and reads the pixel there. Returns nothing when no display
// holds the point or its image can't be read.
std::optional<ScreenDrawCanvasView::InspectionSample> ScreenDrawCanvasView::inspectionSample(
    QPointF p) const {
    for (const DisplaySnapshot& snapshot : inspectionSnapshots_) {
        const QRectF frame = viewRect(snapshot.display);
        if (!(p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() &&
              p.y() < frame.bottom()))
            continue;
        // Each snapshot is converted once, at its first use, and then kept by display id.
        // Converting a whole screen image on each pointer move would be slow.
        auto it = inspectionBitmaps_.find(snapshot.display.id);
        if (it == inspectionBitmaps_.end())
            it = inspectionBitmaps_
                     .emplace(snapshot.display.id, snapshot.image.convertToFormat(QImage::Format_ARGB32))
                     .first;
        const QImage& bitmap = it->second;
        if (bitmap.isNull()) return std::nullopt;
        const int w = std::max(bitmap.width(), 1);
        const int h = std::max(bitmap.height(), 1);
        // Goes by the fraction of the frame and not by the display scale, so it fits whatever size
        // the image has. With 2000 pixels over 1000 points, x = 250.6 gives 0.2506 and column 501.
        const double fx = (p.x() - frame.left()) / orOne(frame.width());
        const double fy = (p.y() - frame.top()) / orOne(frame.height());
        // Keeps the index inside the image even if rounding carries the product up to the full
        // width.
        const int column = std::clamp(int(w * fx), 0, w - 1);
        const int row = std::clamp(int(h * fy), 0, h - 1);
        InspectionSample sample;
        sample.color = bitmap.pixelColor(column, row);
        if (!sample.color.isValid()) return std::nullopt;
        sample.display = snapshot.display;
        // Points into inspectionSnapshots_, so the sample must not be kept beyond the next
        // setInspectionSnapshots.
        sample.snapshot = &snapshot;
        sample.pixel = QPoint(column, row);
        return sample;
    }
    return std::nullopt;
}

QString ScreenDrawCanvasView::hexString(const QColor& color) {
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return QStringLiteral("#000000");
    // Clamped because extended colours can lie outside 0..1, which would break the two-digit
    // fields. A channel of 0.5 gives 127.5, rounded to 128 and written as 80.
    const auto channel = [](float v) { return int(std::round(std::clamp(double(v), 0.0, 1.0) * 255)); };
    return QString::asprintf("#%02X%02X%02X", channel(rgb.redF()), channel(rgb.greenF()),
                             channel(rgb.blueF()));
}

AnnotationColor ScreenDrawCanvasView::annotationColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto unit = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
    // The alpha of the sampled pixel is ignored, so a picked colour always makes an opaque pen.
    return AnnotationColor{unit(rgb.redF()), unit(rgb.greenF()), unit(rgb.blueF()), 1};
}

// The pixel count comes from the unrounded length: 120.4 points at scale 2 read "120 pt · 241 px",
// not 240 px.
QString ScreenDrawCanvasView::rulerLabel(double points, double scale) {
    return QStringLiteral("%1 pt · %2 px")
        .arg(qint64(std::round(points)))
        .arg(qint64(std::round(points * scale)));
}

// Without copy this only moves the preview. With copy it also sets the pen colour, notifies the
// owner and puts the hex text on the clipboard.
void ScreenDrawCanvasView::updateEyedropper(QPointF p, bool copy) {
    const std::optional<InspectionSample> sample = inspectionSample(p);
    if (!sample) {
        sampledColor_.reset();
        samplePoint_.reset();
        update();
        return;
    }
    sampledColor_ = sample->color;
    samplePoint_ = p;
    update();
    if (!copy) return;
    const QString hex = hexString(sample->color);
    const AnnotationColor colour = annotationColor(sample->color);
    // The pen takes the colour whether or not the copy below succeeds; the second HUD message
    // covers that case.
    penColor_ = colour;
    if (onPickColor) onPickColor(colour);
    bool accepted = false;
    // When copyText_ is set it takes the place of the system clipboard and its result decides what
    // is reported.
    if (copyText_) {
        accepted = copyText_(hex);
    } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(hex);
        // setText reports no result, so the text is read back to see whether the clipboard took
        // it.
        accepted = clipboard->text() == hex;
    }
    copiedHex_ = accepted ? std::optional<QString>(hex) : std::nullopt;
    // The callback runs later, when the widget may be gone; the guarded pointer is then null.
    QPointer<ScreenDrawCanvasView> self(this);
    copyFeedbackTask_.start(kCopyFeedbackSeconds, [self] {
        if (!self) return;
        self->copiedHex_.reset();
        self->update();
    });
    if (accepted) {
        qCDebug(Log::app, "Color picker copied %s", qUtf8Printable(hex));
        if (hud_)
            hud_->show(QStringLiteral("Copied ") + hex + QStringLiteral(" · pen color set"), 1.6, kToastFade);
    } else if (hud_) {
        hud_->show(QStringLiteral("Pen color set · clipboard unavailable"), 2.2, kToastFade);
    }
    update();
}

// Moves a box inside the margins without resizing it. The left and top edges are checked last, so
// a box larger than the canvas is pinned to the top left. At width 800, a box at 700 that is 172
// wide would end at 872, so it moves to 620.
QRectF ScreenDrawCanvasView::clampedInspectionBox(const QRectF& box) const {
    QRectF r = box;
    const double maxX = width(), maxY = height();
    if (r.right() > maxX - kBoxMargin) r.moveLeft(std::max(maxX - r.width() - kBoxMargin, kBoxMargin));
    if (r.bottom() > maxY - kBoxMargin) r.moveTop(std::max(maxY - r.height() - kBoxMargin, kBoxMargin));
    if (r.left() < kBoxMargin) r.moveLeft(kBoxMargin);
    if (r.top() < kBoxMargin) r.moveTop(kBoxMargin);
    return r;
}

// --- Painting ---------------------------------------------------------------

void ScreenDrawCanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintCanvas(painter, event->rect());
}

void ScreenDrawCanvasView::paintCanvas(QPainter& painter, const QRect& dirty) {
    if (!painter.isActive()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(dirty, Qt::IntersectClip);
    // Source mode replaces the pixels, alpha included. Blending a transparent fill over the old
    // content would leave that content in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!backdrop_.isNull())
        painter.drawImage(QRectF(rect()), backdrop_);
    else
        painter.fillRect(dirty, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // The cache follows the density of the device being painted on, so it is rendered again when
    // the widget moves to a screen with another ratio.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (!inkCacheValid_ || inkCache_.devicePixelRatio() != ratio ||
        inkCache_.size() != QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))))
        renderInkCache(ratio);
    if (!inkCache_.isNull()) painter.drawImage(QPointF(0, 0), inkCache_);

    const AnnotationDocument& doc = history_.document();
    // The cache leaves out the item being moved, so it is painted here with its current offset,
    // above the rest of the ink.
    if (movingStrokeId_)
        if (const AnnotationStroke* s = doc.findStroke(*movingStrokeId_)) drawStroke(painter, *s, moveDelta_);
    if (movingTextId_)
        if (const AnnotationText* t = doc.findText(*movingTextId_)) drawNote(painter, *t, moveDelta_);
    // The live stroke is not in the document until it is committed, so it is painted separately on
    // top.
    if (liveStroke_) drawStroke(painter, *liveStroke_, {});

    switch (tool_) {
        case ScreenDrawTool::eyedropper:
            drawEyedropper(painter);
            break;
        case ScreenDrawTool::ruler:
            drawRuler(painter);
            break;
        case ScreenDrawTool::inspector:
            drawInspector(painter);
            break;
        default:
            break;
    }
}

void ScreenDrawCanvasView::renderInkCache(double ratio) {
    inkCacheValid_ = true;
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (pixels.isEmpty()) {
        inkCache_ = QImage();
        return;
    }
    // The buffer is reused while its pixel size stays the same. The ratio is still set below,
    // since two ratios can lead to the same rounded size.
    if (inkCache_.size() != pixels) inkCache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (inkCache_.isNull()) return;
    inkCache_.setDevicePixelRatio(ratio);
    inkCache_.fill(Qt::transparent);
    QPainter p(&inkCache_);
    p.setRenderHint(QPainter::Antialiasing);
    const AnnotationDocument& doc = history_.document();
    // Strokes come first and notes after them, so notes lie on top. The eraser and the move tool
    // test notes first for this reason; keep the two orders in step.
    for (const AnnotationStroke& s : doc.strokes) {
        if (movingStrokeId_ && s.id == *movingStrokeId_) continue;
        drawStroke(p, s, {});
    }
    for (const AnnotationText& t : doc.texts) {
        // The editor shows this note itself. A new note has no id yet and nothing in the document
        // to leave out.
        if (text_.editor() && text_.note().id && t.id == *text_.note().id) continue;
        if (movingTextId_ && t.id == *movingTextId_) continue;
        drawNote(p, t, {});
    }
}

// The offset is a canvas fraction added before scaling, so a moving stroke can be previewed
// without changing its points.
void ScreenDrawCanvasView::drawStroke(QPainter& painter, const AnnotationStroke& stroke, Point offset) const {
    if (stroke.points.isEmpty()) return;
    const double W = width(), H = height();
    const double lineWidth = std::max(stroke.width * W, 0.5);
    const QColor color = stroke.color.toQColor().isValid() ? stroke.color.toQColor() : QColor(Qt::red);
    const auto map = [&](Point p) { return QPointF((p.x + offset.x) * W, (p.y + offset.y) * H); };
    const QPointF start = map(stroke.points.front());
    const QPointF end = map(stroke.points.back());
    // A polyline through one point has no segment to draw, so a click with the pen is painted as a
    // disc as wide as the line.
    if (stroke.kind == AnnotationStrokeKind::freehand && stroke.points.size() == 1) {
        const double d = std::max(lineWidth, 1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(start, d / 2, d / 2);
        return;
    }
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (stroke.kind) {
        case AnnotationStrokeKind::freehand: {
            QPolygonF line;
            line.reserve(stroke.points.size());
            for (const Point& p : stroke.points) line.append(map(p));
            painter.drawPolyline(line);
            return;
        }
        case AnnotationStrokeKind::rectangle:
        case AnnotationStrokeKind::ellipse: {
            // A drag can go in any direction, so the corners are sorted: dragging from 80 back to
            // 30 gives a left edge of 30 and a width of 50.
            const QRectF box(std::min(start.x(), end.x()), std::min(start.y(), end.y()),
                             std::abs(end.x() - start.x()), std::abs(end.y() - start.y()));
            // Both sides must exceed the minimum, so a long but flat box draws nothing.
            if (!(box.width() > AnnotationShapeGeometry::minimumLength &&
                  box.height() > AnnotationShapeGeometry::minimumLength))
                return;
            if (stroke.kind == AnnotationStrokeKind::rectangle)
                painter.drawRect(box);
            else
                painter.drawEllipse(box);
            return;
        }
        case AnnotationStrokeKind::line:
        case AnnotationStrokeKind::arrow: {
            if (!(std::hypot(end.x() - start.x(), end.y() - start.y()) >
                  AnnotationShapeGeometry::minimumLength))
                return;
            // Shaft and head form one path and are stroked together, so a translucent colour does
            // not darken where they overlap.
            QPainterPath path(start);
            path.lineTo(end);
            if (stroke.kind == AnnotationStrokeKind::arrow) {
                if (const auto head = AnnotationShapeGeometry::arrowHead({start.x(), start.y()},
                                                                         {end.x(), end.y()}, lineWidth)) {
                    path.moveTo(end);
                    path.lineTo(head->left.x, head->left.y);
                    path.moveTo(end);
                    path.lineTo(head->right.x, head->right.y);
                }
            }
            painter.drawPath(path);
            return;
        }
    }
}

void ScreenDrawCanvasView::drawNote(QPainter& painter, const AnnotationText& note, Point offset) const {
    // Keeps any painter state set by the text renderer from reaching what is drawn next.
    painter.save();
    AnnotationTextRenderer::draw(
        painter, note, Point{(note.position.x + offset.x) * width(), (note.position.y + offset.y) * height()},
        canvasSize(), 1);
    painter.restore();
}

// The area to repaint for the live stroke from the given point to its end, in view points. Without
// points it is empty.
QRect ScreenDrawCanvasView::liveSegmentRect(qsizetype from) const {
    if (!liveStroke_ || liveStroke_->points.isEmpty()) return {};
    const QList<Point>& points = liveStroke_->points;
    const double W = width(), H = height();
    const double lineWidth = std::max(liveStroke_->width * W, 1.0);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < points.size(); ++i) {
        minX = std::min(minX, points[i].x * W);
        maxX = std::max(maxX, points[i].x * W);
        minY = std::min(minY, points[i].y * H);
        maxY = std::max(maxY, points[i].y * H);
    }
    // Arrow heads reach beyond the shaft's box.
    double pad = lineWidth / 2 + 2;
    // For a 4 point line the padding is 4; for an arrow of that width, 18 is added, which makes
    // 22.
    if (liveStroke_->kind == AnnotationStrokeKind::arrow) pad += std::max(9.0, 4.5 * lineWidth);
    // Rounds outwards, so pixels that the line only partly covers are repainted too.
    return QRectF(QPointF(minX - pad, minY - pad), QPointF(maxX + pad, maxY + pad)).toAlignedRect();
}

void ScreenDrawCanvasView::drawInspectionLabel(QPainter& painter, const QString& text, QPointF at) const {
    const QFont font = labelFont(11, QFont::DemiBold, false);
    const QFontMetricsF metrics(font);
    const QRectF box = clampedInspectionBox(
        QRectF(at.x(), at.y(), metrics.horizontalAdvance(text) + 16, metrics.height() + 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.74f));
    painter.drawRoundedRect(box, 5, 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void ScreenDrawCanvasView::drawEyedropper(QPainter& painter) const {
    if (!samplePoint_ || !sampledColor_) return;
    const QPointF p = *samplePoint_;
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPointF(p.x() - 10, p.y()), QPointF(p.x() + 10, p.y()));
    painter.drawLine(QPointF(p.x(), p.y() - 10), QPointF(p.x(), p.y() + 10));
    const QRectF box = clampedInspectionBox(QRectF(p.x() + 18, p.y() + 18, 172, 54));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.78f));
    painter.drawRoundedRect(box, 8, 8);
    // The swatch of 40 points with 7 above and below fills the box height of 54.
    const QRectF swatch(box.left() + 7, box.top() + 7, 40, 40);
    painter.setBrush(*sampledColor_);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 1));
    painter.drawRoundedRect(swatch, 5, 5);
    painter.setFont(labelFont(13, QFont::DemiBold, true));
    painter.setPen(Qt::white);
    const QFontMetricsF hexMetrics(painter.font());
    // Text drawn at a point sits on its baseline, so the ascent is added to place the top of the
    // letters.
    painter.drawText(QPointF(swatch.right() + 10, box.top() + 12 + hexMetrics.ascent()),
                     hexString(*sampledColor_));
    painter.setFont(labelFont(10, QFont::Normal, false));
    const QFontMetricsF small(painter.font());
    // Only whether a copy was made matters here; the timer in updateEyedropper clears it and the
    // hint returns.
    if (copiedHex_) {
        painter.setPen(TolvaTheme::calendarNS());
        painter.drawText(QPointF(swatch.right() + 10, box.top() + 31 + small.ascent()),
                         QStringLiteral("Copied · pen color set"));
    } else {
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
        painter.drawText(QPointF(swatch.right() + 10, box.top() + 31 + small.ascent()),
                         QStringLiteral("Click to copy"));
    }
}

void ScreenDrawCanvasView::drawRuler(QPainter& painter) const {
    if (!rulerStart_ || !rulerEnd_) return;
    const QPointF a = *rulerStart_, b = *rulerEnd_;
    const double d = std::hypot(b.x() - a.x(), b.y() - a.y());
    // A click without a drag has no length and draws neither line nor label.
    if (!(d > 0.5)) return;
    painter.setBrush(Qt::NoBrush);
    // The wider dark line beneath gives the white one an edge, so it can be seen on light content
    // too.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.45f), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(a, b);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(a, b);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55f), 1));
    painter.drawEllipse(a, 4, 4);
    painter.drawEllipse(b, 4, 4);
    // The scale is that of the display holding the start point, taken from the snapshots or else
    // from the known displays. If neither holds it, 2 is used. A measurement that crosses displays
    // is converted with the start's scale throughout.
    double scale = 2;
    if (const std::optional<InspectionSample> sample = inspectionSample(a)) {
        scale = sample->display.scale;
    } else {
        for (const DisplayGeometry& display : displays_) {
            const QRectF frame = viewRect(display);
            if (!(a.x() >= frame.left() && a.x() < frame.right() && a.y() >= frame.top() &&
                  a.y() < frame.bottom()))
                continue;
            scale = display.scale;
            break;
        }
    }
    const QPointF mid((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    drawInspectionLabel(painter, rulerLabel(d, scale), QPointF(mid.x() + 14, mid.y() + 14));
}

void ScreenDrawCanvasView::drawInspector(QPainter& painter) const {
    if (!inspectorPoint_) return;
    const std::optional<InspectionSample> sample = inspectionSample(*inspectorPoint_);
    if (!sample) return;
    const QPointF p = *inspectorPoint_;
    const int px = sample->pixel.x(), py = sample->pixel.y();
    const QRectF box = clampedInspectionBox(QRectF(p.x() + 20, p.y() + 20, 164, 164));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.8f));
    painter.drawRoundedRect(box, 10, 10);
    const QRectF content = box.adjusted(7, 7, -7, -7);
    // inspectionSample has just stored this entry, so the lookup can't fail here.
    const QImage& image = inspectionBitmaps_.at(sample->display.id);
    // Shows up to 15 by 15 pixels, 7 to each side of the sampled one. Near an edge the window is
    // cut or shifted: column 3 starts at 0 and is no longer centred, and the last column of the
    // image leaves only 8.
    const int firstColumn = std::max(px - 7, 0);
    const int firstRow = std::max(py - 7, 0);
    const int columns = std::min(image.width() - firstColumn, 15);
    const int rows = std::min(image.height() - firstRow, 15);
    if (columns >= 1 && rows >= 1) {
        const QImage crop = image.copy(QRect(firstColumn, firstRow, columns, rows));
        if (!crop.isNull()) {
            painter.save();
            painter.setClipRect(content, Qt::IntersectClip);
            // Smoothing would blur the enlarged pixels into each other, and each should show as a
            // block of one colour.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(content, crop);
            painter.restore();
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 0.5));
            for (int j = 0; j <= columns; ++j) {
                // The crop is stretched over the 150 point content area, so the spacing depends on
                // the count: 15 columns are 10 points wide each, 8 columns 18.75.
                const double x = content.left() + content.width() * j / columns;
                painter.drawLine(QPointF(x, content.top()), QPointF(x, content.bottom()));
            }
            for (int i = 0; i <= rows; ++i) {
                const double y = content.top() + content.height() * i / rows;
                painter.drawLine(QPointF(content.left(), y), QPointF(content.right(), y));
            }
        }
    }
    // Lies over the bottom of the grid and ends where the content area does, 7 points above the
    // edge of the box.
    const QRectF strip(box.left() + 7, box.bottom() - 24, box.width() - 14, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.72f));
    painter.drawRoundedRect(strip, 4, 4);
    painter.setFont(labelFont(9, QFont::Medium, true));
    painter.setPen(Qt::white);
    painter.drawText(strip.adjusted(5, 2, -5, -2), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1, %2  %3").arg(px).arg(py).arg(hexString(sample->color)));
}

// --- Text notes -------------------------------------------------------------

void ScreenDrawCanvasView::setTextFontSize(double size) {
    // Kept within 8 to 96 points. With no editor open, the size only applies to later notes.
    textFontSize_ = std::min(96.0, std::max(8.0, size));
    PinTextEditor* editor = text_.editor();
    if (!editor) return;
    // Text and selection have to be read before present is called, as they are put back into the
    // editor afterwards.
    const QString text = editor->toPlainText();
    const QTextCursor old = editor->textCursor();
    const int oldLocation = old.selectionStart();
    const int oldLength = old.selectionEnd() - old.selectionStart();
    text_.note().fontSize = textFontSize_ / orOne(height());
    AnnotationText note = text_.noteWith(text);
    note.id = QUuid::createUuid();
    text_.present(note);
    // Fetched again, because the earlier pointer must not be relied on after present.
    if (PinTextEditor* fresh = text_.editor()) {
        const int length = int(fresh->toPlainText().size());
        // The old selection is fitted to the text now in the editor. A selection of 5 characters
        // at 4 in a text of 6 becomes 2 characters at 4.
        const int location = std::min(length, oldLocation);
        const int selected = std::min(length - location, oldLength);
        QTextCursor cursor = fresh->textCursor();
        // The first call sets the anchor and the second extends the selection from it.
        cursor.setPosition(location);
        cursor.setPosition(location + selected, QTextCursor::KeepAnchor);
        fresh->setTextCursor(cursor);
    }
}

void ScreenDrawCanvasView::beginEditing(const QUuid& noteId) {
    commitTextEditing();
    text_.beginExisting(noteId);
}

void ScreenDrawCanvasView::beginNewText(QPointF point) {
    commitTextEditing();
    const std::optional<Point> p = normalizedPoint(point);
    if (!p) return;
    const double W = width(), H = height();
    AnnotationText provisional;
    // A provisional note is built only to ask the renderer for the font size it will really use,
    // from which the margins and widths are derived.
    provisional.fontSize = std::max(textFontSize_, 6.0) / orOne(H);
    const double pt = AnnotationTextRenderer::fontSize(provisional, canvasSize(), 1);
    const double margin = AnnotationTextRenderer::paddingRatio * pt;
    const double minWidth = 3 * pt + 2 * margin;
    // The text wraps at the right edge of the canvas, less 8 points, but is never narrower than
    // three font sizes. On a canvas 1000 wide with a 20 point font, a click at 0.98 leaves 12
    // points of room, so the wrap width becomes 60 points, or 0.06.
    const double room = W - p->x * W - 8;
    const double available = std::max(minWidth, room) - 2 * margin;
    const double wrap = std::min(1.0, std::max(0.03, std::max(3 * pt, available) / orOne(W)));

    // The missing id marks the note as new, so renderInkCache hides no committed note for it. The
    // top is held at 0.95 at most, which leaves some height for a note started at the bottom edge.
    text_.note() = TextNoteEditing::Note{
        std::nullopt, Point{std::min(1.0, std::max(0.0, p->x)), std::min(0.95, std::max(0.0, p->y))},
        penColor_,    textFontSize_ / orOne(H),
        wrap,         false};
    AnnotationText note = text_.noteWith({});
    note.id = QUuid::createUuid();
    text_.present(note);
}

void ScreenDrawCanvasView::commitTextEditing() { text_.commit(); }

void ScreenDrawCanvasView::cancelTextEditing() { text_.cancel(); }

}  // namespace tolva
