#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "common/display_snapshot.h"
#include "common/pin_text_editor.h"
#include "common/text_note_editing.h"
#include "core/annotation_color.h"
#include "core/annotation_history.h"
#include "core/annotation_stroke.h"
#include "core/display_geometry.h"
#include "core/rect.h"
#include "core/screen_draw_tool.h"
#include "platform/scheduler.h"

namespace tolva {

class HUD;

// The one view of the drawing overlay: as large as the union of all displays,
// transparent, and drawn on with the eleven drawing tools. The drawing is an
// AnnotationDocument whose points, widths and font sizes are fractions of the
// canvas, so it lines up with the stored drawing and the drawing screenshot
// on any display arrangement.
//
// Every change of the drawing is exactly one history step followed by one
// onChange; an edit that changes nothing makes neither.
//
// The colour picker and the pixel inspector read frozen captures of the
// displays (setInspectionSnapshots), never the screen itself, so they never
// sample the ink. Without a compositing manager the owner also hands the
// canvas a backdrop: the same captures, painted under the ink.
class ScreenDrawCanvasView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 50;
    static constexpr double kMinimumPointSpacing = 0.35;
    static constexpr double kMinimumShapeLength = 3;
    static constexpr double kTextCreationSuppression = 0.35;
    static constexpr double kCopyFeedbackSeconds = 1.6;

    // `scheduler` times the copy feedback and the text-creation suppression;
    // `hud` shows the colour picker's toast (none: no toast). Neither owned.
    ScreenDrawCanvasView(IScheduler& scheduler, HUD* hud, QWidget* parent = nullptr);
    ~ScreenDrawCanvasView() override;

    // Where the canvas lies on the desktop, in model space (its size is the
    // canvas size), and the displays of that moment: the colour tools map
    // canvas points to display pixels with them.
    void setScreenFrame(const Rect& unionFrame, std::vector<DisplayGeometry> displays);
    const Rect& screenFrame() const { return screenFrame_; }

    // The drawing.
    const AnnotationHistory& history() const { return history_; }
    // Replaces the drawing and forgets every undo step.
    void resetHistory(const AnnotationDocument& document);

    ScreenDrawTool tool() const { return tool_; }
    void setTool(ScreenDrawTool tool);
    AnnotationColor penColor() const { return penColor_; }
    void setPenColor(const AnnotationColor& color) { penColor_ = color; }
    // Canvas points; the owner keeps it within 1…24.
    double penWidth() const { return penWidth_; }
    void setPenWidth(double width) { penWidth_ = width; }
    double textFontSize() const { return textFontSize_; }
    // Limited to 8…96; an open editor is shown again at the new size.
    void setTextFontSize(double size);

    const std::optional<AnnotationStroke>& liveStroke() const { return liveStroke_; }
    void commitLiveStroke();
    void undo();
    void redo();
    void clear();

    // Colour tools.
    const std::vector<DisplaySnapshot>& inspectionSnapshots() const { return inspectionSnapshots_; }
    void setInspectionSnapshots(std::vector<DisplaySnapshot> snapshots);
    // Frozen displays painted under the ink (no compositing manager); empty:
    // the canvas is transparent where there is no ink.
    void setBackdrop(const std::vector<DisplaySnapshot>& snapshots);
    bool hasBackdrop() const { return !backdrop_.isNull(); }
    // Where the committed ink is, in pixels at `ratio` (the window's pixels):
    // what a window cut to the ink must keep. Faint edge pixels below about a
    // tenth of full opacity are left out.
    std::vector<QRect> committedInkOutline(double ratio);
    // Puts a colour's hex text on the clipboard; true when it was accepted.
    // The system clipboard when not set.
    void setCopyText(std::function<bool(const QString&)> copyText) { copyText_ = std::move(copyText); }
    std::optional<QColor> sampledColor() const { return sampledColor_; }
    std::optional<QString> copiedHex() const { return copiedHex_; }
    std::optional<QPointF> rulerStart() const { return rulerStart_; }
    std::optional<QPointF> rulerEnd() const { return rulerEnd_; }
    std::optional<QPointF> inspectorPoint() const { return inspectorPoint_; }

    // "#RRGGBB" of the colour in sRGB, halves rounded away from zero.
    static QString hexString(const QColor& color);
    // An opaque sRGB colour, components limited to 0…1.
    static AnnotationColor annotationColor(const QColor& color);
    // Keeps a floating box 8 points inside the bounds.
    QRectF clampedInspectionBox(const QRectF& box) const;
    // The ruler's label text for a length in points at a pixel scale.
    static QString rulerLabel(double points, double scale);

    struct InspectionSample {
        QColor color;
        DisplayGeometry display;
        const DisplaySnapshot* snapshot = nullptr;
        QPoint pixel;
    };
    std::optional<InspectionSample> inspectionSample(QPointF viewPoint) const;

    // Text notes.
    PinTextEditor* textEditor() const { return text_.editor(); }
    std::optional<QUuid> editingTextId() const { return text_.note().id; }
    double editingMaxWidth() const { return text_.note().maxWidth; }
    double editingFontSize() const { return text_.note().fontSize; }
    Point editingPosition() const { return text_.note().position; }
    bool editorWidthIsManual() const { return text_.note().widthIsManual; }
    void commitTextEditing();
    // Drops what was typed; the note stays as it was.
    void cancelTextEditing();
    void beginEditing(const QUuid& noteId);
    void beginNewText(QPointF point);
    // The topmost note under a canvas point.
    std::optional<QUuid> textNote(QPointF point) const;
    // The stroke the eraser and the move tool would take at a canvas point.
    std::optional<QUuid> strokeId(QPointF point) const;
    // max(pen width × 1.6, 8) canvas points.
    double hitTolerance() const;

    // Moving.
    std::optional<QUuid> movingStrokeId() const { return movingStrokeId_; }
    std::optional<QUuid> movingTextId() const { return movingTextId_; }
    Point moveDelta() const { return moveDelta_; }

    // Fractions of the canvas: clamped (stroke points) and strict (moves,
    // new notes).
    Point normalized(QPointF point) const;
    std::optional<Point> normalizedPoint(QPointF point) const;

    // Fired after every change of the drawing that went through the history.
    std::function<void()> onChange;
    std::function<void(const AnnotationColor&)> onPickColor;
    // The user asked to stop drawing (secondary click, or Escape with no note
    // editor open).
    std::function<void()> onExit;

    // Paints everything the canvas shows into a painter of its size (the
    // paint event and the benchmark's full repaint).
    void paintCanvas(QPainter& painter, const QRect& dirty);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class ScreenDrawCanvasTestAccess;

    Size canvasSize() const;
    QRectF viewRect(const DisplayGeometry& display) const;
    void erase(QPointF point);
    void beginMove(QPointF point);
    void updateMove(QPointF point);
    Point clampedMoveDelta(Point offset) const;
    void finishMove();
    void documentDidChange();
    void inkDidChange();
    void updateCursor();
    void dragShape(QPointF point, bool constrained);
    void appendPenPoint(QPointF point);
    void escape();
    double now() const;

    void updateEyedropper(QPointF point, bool copy);
    void clearInspectionHover();

    TextNoteEditing::Host textHost();

    void drawStroke(QPainter& painter, const AnnotationStroke& stroke, Point offset) const;
    void drawNote(QPainter& painter, const AnnotationText& note, Point offset) const;
    void renderInkCache(double ratio);
    void drawEyedropper(QPainter& painter) const;
    void drawRuler(QPainter& painter) const;
    void drawInspector(QPainter& painter) const;
    void drawInspectionLabel(QPainter& painter, const QString& text, QPointF at) const;
    // The area a live stroke's newest segment covers, to repaint only that.
    QRect liveSegmentRect(qsizetype fromIndex) const;

    IScheduler& scheduler_;
    HUD* hud_ = nullptr;
    Rect screenFrame_;
    std::vector<DisplayGeometry> displays_;

    AnnotationHistory history_;
    ScreenDrawTool tool_ = ScreenDrawTool::pen;
    AnnotationColor penColor_ = AnnotationColor::Red;
    double penWidth_ = 4;
    double textFontSize_ = 20;

    std::optional<AnnotationStroke> liveStroke_;
    bool pressed_ = false;

    TextNoteEditing text_;
    std::optional<double> suppressTextCreationUntil_;

    std::optional<QUuid> movingTextId_;
    std::optional<QUuid> movingStrokeId_;
    Point moveStart_;
    Point moveDelta_;

    std::vector<DisplaySnapshot> inspectionSnapshots_;
    mutable std::map<std::uint32_t, QImage> inspectionBitmaps_;
    std::optional<QColor> sampledColor_;
    std::optional<QPointF> samplePoint_;
    std::optional<QString> copiedHex_;
    ScheduledTask copyFeedbackTask_;
    std::optional<QPointF> rulerStart_;
    std::optional<QPointF> rulerEnd_;
    std::optional<QPointF> inspectorPoint_;
    std::function<bool(const QString&)> copyText_;

    QImage backdrop_;
    // The committed ink (without the item being moved or the note being
    // edited) at the last paint's pixel ratio; rebuilt after every change.
    QImage inkCache_;
    bool inkCacheValid_ = false;
};

}  // namespace tolva
