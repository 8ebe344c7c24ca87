#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>

class QClipboard;
class QScreen;

namespace tolva {

class HUD;
class IScheduler;
class ScreenshotThumbnailView;

// Keeps the newest screenshot on screen as one floating card at the bottom
// right of a display until the user deals with it; never more than one.
class ScreenshotThumbnailController {
public:
    static constexpr double kFadeInSeconds = 0.14;
    static constexpr double kSlideOutSeconds = 0.18;
    static constexpr int kScreenMargin = 20;
    static constexpr int kSlideExtra = 60;

    // `compositorRunning` tells whether the card's rounded corners can be
    // translucent; without a compositor they are cut out with a mask.
    ScreenshotThumbnailController(IScheduler& scheduler, HUD& hud, QClipboard* clipboard,
                                  std::function<bool()> compositorRunning = {});
    ~ScreenshotThumbnailController();

    // Replaces any card with one for this screenshot, on `screen` (the
    // primary screen when none). `image` may be the picture already made
    // smaller; `fullSize` is then the file's own size (the image's when
    // invalid). The card keeps its own small picture, the file's PNG bytes
    // and the given image only when that is the full picture: a copy reads
    // a larger picture again.
    void show(const QImage& image, std::optional<QByteArray> pngData, const QString& filePath,
              QScreen* screen, QSize fullSize = {});
    // Removes the card at once.
    void finishDismiss();
    // Slides the card out sideways (+1 right, -1 left), or removes it at
    // once for 0.
    void dismiss(int direction);
    // The file's PNG bytes (the picture encoded as PNG for another format)
    // and, up to a sane size, the decoded picture onto the clipboard.
    void copyToClipboard();
    // Pictures larger than this many pixels go onto the clipboard as PNG
    // bytes only.
    static constexpr qint64 kClipboardImagePixels = qint64(100) * 1000 * 1000;

    ScreenshotThumbnailView* panel() const;
    std::function<void(const QString& filePath)> onEdit;

    // The card's image size in points for a picture of `imageSize`.
    static QSizeF thumbnailSize(QSizeF imageSize);
    // Where a card of `cardSize` goes in a screen's available area.
    static QPoint cardOrigin(const QRect& available, QSize cardSize);

private:
    IScheduler& scheduler_;
    HUD& hud_;
    QClipboard* clipboard_;
    std::function<bool()> compositorRunning_;
    QPointer<ScreenshotThumbnailView> panel_;
    QString currentPath_;
    std::optional<QImage> currentImage_;
    std::optional<QByteArray> currentPngData_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
