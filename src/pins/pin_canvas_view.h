#pragma once

#include <optional>

#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "common/pin_text_editor.h"
#include "common/text_note_editing.h"
#include "common/window_drag_session.h"
#include "core/annotation_color.h"
#include "core/annotation_document.h"
#include "core/annotation_history.h"
#include "core/annotation_stroke.h"
#include "pins/pin_canvas_viewport.h"
#include "pins/pin_tool.h"

namespace tolva {

class IScheduler;
class PinCanvasDelegate;

// The view inside every pin: shows the pinned image with zoom and pan and
// edits the pin's annotations (pen, eraser, moving, undo and redo). Every
// annotation is stored in fractions of the image, so it stays on the same
// place of the picture through zoom, pan, resizing and new images.
//
// Keys and the wheel: "+"/"=" and "-"/"_" zoom by 1.25 about the pointer,
// "0" fits, "9" shows 100 %, space held pans with a drag; Alt+wheel or
// Ctrl+wheel zooms about the pointer, the plain wheel pans a zoomed image;
// a pinch zooms. Ctrl+drag moves the pin's window with any tool.
//
// Text notes are typed in place: the `text` tool opens an editor over the
// note (a click on a note edits it, a click elsewhere starts a new one; with
// the `select` tool a double-click edits). The editor looks exactly like the
// note it becomes. Keypad Enter or Ctrl+Return commits, Escape cancels, and
// a click anywhere else, a tool change, undo or redo commits as well; each
// commit that changes the document is one undo step.
class PinCanvasView : public QWidget {
    Q_OBJECT
public:
    using ZoomMode = PinCanvasViewport::ZoomMode;

    static constexpr int kHistoryLimit = 50;
    static constexpr double kZoomStep = 1.25;
    // A new note's font size, as a fraction of the image height.
    static constexpr double kNewTextFontSize = 0.045;
    // How long after the editor lost the focus a text-tool click only ends
    // the editing (that click must not also start a new note).
    static constexpr double kTextCreationSuppression = 0.35;

    // `naturalSize` is the image's size at 100 % in points; when either side
    // is not above 0 the image's pixel size is used (each side at least 1).
    PinCanvasView(const QImage& image, Size naturalSize, QWidget* parent = nullptr);
    ~PinCanvasView() override;

    // Not owned; the owner clears it before it goes away.
    PinCanvasDelegate* delegate() const { return delegate_; }
    void setDelegate(PinCanvasDelegate* delegate) { delegate_ = delegate; }

    const QImage& image() const { return image_; }
    Size naturalSize() const { return viewport_.naturalSize(); }

    // Viewport.
    double scale() const { return viewport_.scale(); }
    ZoomMode zoomMode() const { return viewport_.zoomMode(); }
    Rect currentImageRect() const { return viewport_.currentImageRect(); }
    bool isImageLargerThanView() const { return viewport_.isImageLargerThanView(); }
    // The one way to a custom scale; `anchor` in view coordinates, the
    // centre when absent.
    void setCustomScale(double scale, std::optional<QPointF> anchor);
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void zoomToFit();
    // A new image for a live pin: the annotations stay, being fractions of
    // the image; a size under 1 x 1 keeps the old natural size.
    void updateImage(const QImage& image, Size naturalSize);

    QCursor preferredCursor() const;
    bool isSpaceDown() const { return spaceDown_; }
    // The owner clears the space-pan state when the pin stops being active.
    void clearSpaceDown();
    bool isPanning() const { return panning_; }

    bool isClickThrough() const { return clickThrough_; }
    void setClickThrough(bool clickThrough);

    // Annotation editing.
    PinTool tool() const { return tool_; }
    void setTool(PinTool tool);
    AnnotationColor penColor() const { return penColor_; }
    void setPenColor(const AnnotationColor& color) { penColor_ = color; }
    // An index into the pen widths; one outside the list draws with the
    // middle width.
    int penWidthIndex() const { return penWidthIndex_; }
    void setPenWidthIndex(int index) { penWidthIndex_ = index; }
    double penWidth() const;

    const AnnotationHistory& history() const { return history_; }
    void undo();
    void redo();
    // Ends every gesture in progress without recording it.
    void prepareForClose();
    // True when an annotation (a note or a stroke) lies under the view point.
    bool annotationHit(QPointF point) const;

    bool isDrawingStroke() const { return drawingStroke_; }
    const std::optional<AnnotationStroke>& liveStroke() const { return liveStroke_; }
    // The document the canvas shows now (the eraser's working copy during an
    // eraser drag).
    const AnnotationDocument& shownDocument() const;

    // Text notes.
    // The clock of the text-creation suppression; a steady clock of its own
    // when none is set. Not owned.
    void setClock(const IScheduler* clock) { clock_ = clock; }
    // The open note editor, if any.
    PinTextEditor* textEditor() const { return text_.editor(); }
    bool isEditingText() const { return text_.editor() != nullptr; }
    // The note being edited; none for a new note or without an editor.
    std::optional<QUuid> editingTextId() const { return text_.note().id; }
    // The edited note's wrap width, a fraction of the image width.
    double editingMaxWidth() const { return text_.note().maxWidth; }
    bool editorWidthIsManual() const { return text_.note().widthIsManual; }
    // Ends the open editor and stores its note: a new note is added, a
    // changed one replaced in place, an emptied one removed, each as one undo
    // step; an unchanged note changes nothing. The owner calls it before it
    // reads the document (save, copy, text recognition, quitting).
    void commitTextEditing();
    // Ends the open editor and drops what was typed; the note stays as it was.
    void cancelTextEditing();
    // Opens the editor over an existing note (committing an open one first).
    void beginEditing(const QUuid& noteId);
    // Starts a new, empty note with its top-left corner at a view point.
    void beginNewText(QPointF point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Tests seed documents with notes, which only the note editor makes.
    friend class PinCanvasViewTestAccess;

    void press(QMouseEvent* event, int clickCount);
    void viewportDidChange();
    void zoomDidChange();
    void updateCursor();

    std::optional<Point> normalizedPoint(QPointF p) const;
    Point imagePixelPoint(QPointF p) const;
    Size imagePixelSize() const;
    double hitTolerance() const;
    std::optional<QUuid> strokeHit(QPointF p) const;
    std::optional<QUuid> textNote(QPointF p) const;

    void beginStroke(QPointF p);
    void appendPoint(Point n);
    void finishStroke();
    void erase(QPointF p);
    void finishErase();
    bool beginMove(QPointF p);
    Point clampedMoveDelta(Point proposed) const;
    void finishMove();
    void documentDidChange();

    TextNoteEditing::Host textHost();
    double now() const;
    void updateEditorFrame();

    void drawImage(QPainter& painter, const Rect& r);
    void drawAnnotations(QPainter& painter, const Rect& r) const;

    PinCanvasDelegate* delegate_ = nullptr;
    QImage image_;
    PinCanvasViewport viewport_;
    AnnotationHistory history_;
    PinTool tool_ = PinTool::select;
    AnnotationColor penColor_ = AnnotationColor::Red;
    int penWidthIndex_ = 1;
    bool clickThrough_ = false;

    std::optional<AnnotationStroke> liveStroke_;
    bool drawingStroke_ = false;
    std::optional<AnnotationDocument> eraserPreview_;
    bool eraserMadeChange_ = false;
    bool panning_ = false;
    std::optional<QPointF> lastDragPoint_;
    bool spaceDown_ = false;
    std::optional<QUuid> movingTextId_;
    std::optional<QUuid> movingStrokeId_;
    Point moveStart_;
    Point moveDelta_;
    std::optional<WindowDragSession> windowDrag_;

    const IScheduler* clock_ = nullptr;
    QElapsedTimer ownClock_;
    TextNoteEditing text_;
    std::optional<double> suppressTextCreationUntil_;

    // The image scaled down for the current size (smooth scaling is too slow
    // to repeat on every paint).
    QPixmap scaledImage_;
};

}  // namespace tolva
