#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "screenshot/screenshot_image_edits.h"
#include "screenshot/screenshot_undo_history.h"

namespace tolva {

// The drawing surface of the screenshot editor: one bitmap shown scaled to
// fit, changed by nine tools. Every committed edit is pixels; the picture it
// replaces goes onto the undo history.
class ScreenshotEditorCanvas final : public QWidget {
    Q_OBJECT
public:
    // The raw values are the toolbar's segment order.
    enum class Tool { select = 0, pen, blur, crop, line, rectangle, arrow, ellipse, bucket };
    static std::optional<Tool> toolFromIndex(int index);

    static constexpr double kInset = 20;
    static constexpr double kMinimumRegion = 4;
    static constexpr double kMinimumShape = 2;
    static constexpr double kPenSpacing = 1.5;
    // What the user reads when memory for an edit could not be had.
    static QString outOfMemoryMessage();

    explicit ScreenshotEditorCanvas(QImage image, QWidget* parent = nullptr);

    // Runs after every change of the picture or of either history stack.
    std::function<void()> onChange;
    // Runs with a message when an edit was refused for want of memory.
    std::function<void(const QString&)> onRefused;
    // Where edits get their bitmaps; tests replace it to run out of memory.
    ImageAllocator allocate = &ScreenshotImageEdits::allocate;

    Tool tool() const { return tool_; }
    void setTool(Tool tool);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    const QImage& image() const { return image_; }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    const ScreenshotUndoHistory& history() const { return history_; }
    void undo();
    void redo();

    std::optional<QRectF> selectionRect() const { return selectionRect_; }
    bool isMovingSelection() const { return movingSelection_; }

    // Mapping between the view and the image (both with the origin top left).
    static QRectF imageDisplayRect(const QRectF& bounds, QSize imageSize);
    QRectF imageDisplayRect() const;
    std::optional<QPointF> imagePoint(QPointF viewPoint) const;
    QRectF viewRect(const QRectF& imageRect) const;
    // The committed stroke width in image pixels for the current view.
    double strokeWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(QPointF imagePoint);
    void drag(QPointF imagePoint);
    void release();
    void clearTransientState();
    void refreshCursor();
    // Commits a finished edit; false when it was refused or changed nothing.
    bool commit(ImageEdit edit);
    void commitCrop(const QRectF& r);
    void beginSelectionMove(QPointF at);
    void finishSelectionMove();
    QPointF clampedSelectionOffset(QPointF offset) const;
    void refuse();
    void drawSelection(QPainter& p) const;
    void drawPreview(QPainter& p) const;

    Tool tool_ = Tool::pen;
    QColor color_;
    double lineWidth_ = 4;
    QImage image_;
    ScreenshotUndoHistory history_;
    std::optional<QPointF> dragStart_;
    std::optional<QPointF> dragCurrent_;
    std::vector<QPointF> penPoints_;
    std::optional<QRectF> selectionRect_;
    std::optional<QImage> selectionPatch_;
    bool movingSelection_ = false;
    std::optional<QPointF> selectionMoveStart_;
    QPointF selectionMoveOffset_;
};

}  // namespace tolva
