#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class QMimeData;
class QPainter;

namespace tolva {

// The floating card of the newest screenshot: a top-level window that never
// takes the focus. A click edits, Ctrl-click (or Alt-click) copies, a drag
// hands out the file and its image, a horizontal swipe or the close box
// dismisses.
class ScreenshotThumbnailView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 4;
    static constexpr int kCloseBox = 26;
    static constexpr double kDragDistance = 4;
    static constexpr double kSwipeDistance = 34;
    // Points one notch of a plain mouse wheel counts for in a swipe.
    static constexpr double kPointsPerWheelNotch = 20;

    ScreenshotThumbnailView(QImage image, std::optional<QByteArray> pngData, QString filePath,
                            std::function<void(int direction)> onDismiss, std::function<void()> onCopy,
                            std::function<void()> onEdit);

    const QImage& image() const { return image_; }
    bool isHovering() const { return hovering_; }
    // What a drag carries: the file's PNG bytes (PNG files only), the
    // thumbnail image and the file as a URL.
    QMimeData* dragData() const;
    // Adds a horizontal swipe of `dx` points (vertical scrolls do not count).
    void addScroll(double dx, double dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF closeBox() const;
    void drawHoverChrome(QPainter& p) const;

    QImage image_;
    std::optional<QByteArray> pngData_;
    QString filePath_;
    std::function<void(int)> onDismiss_;
    std::function<void()> onCopy_;
    std::function<void()> onEdit_;
    bool hovering_ = false;
    std::optional<QPointF> dragStart_;
    bool didStartDrag_ = false;
    double swipe_ = 0;
};

}  // namespace tolva
