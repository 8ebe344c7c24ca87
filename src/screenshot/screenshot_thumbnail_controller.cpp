/*
 * Puts one screenshot card on a screen and carries out what the user does with it. show() clears
 * the old card, makes the small picture, and connects the view's callbacks to dismissing, copying
 * and editing. The path, PNG bytes and full image it stores are what copyToClipboard later works
 * from, and finishDismiss drops them with the card. Callbacks and the delayed end of a slide check
 * a weak reference to alive_ before they touch the controller.
 */
#include "screenshot/screenshot_thumbnail_controller.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>

#include "platform/scheduler.h"
#include "platform/x11/x11_window_hints.h"
#include "screenshot/screenshot_file_reader.h"
#include "screenshot/screenshot_thumbnail_view.h"
#include "support/hud.h"
#include "support/rounded_window.h"
#include "platform/screen_work_area.h"

namespace tolva {

namespace {

// The picture at the card's size, made once for the screen's pixel density.
// An area-averaging scale: a painter's filtered drawing samples only the
// pixels next to each point, which leaves a picture made ten times smaller
// jagged.
QImage thumbnailImage(const QImage& source, QSizeF pointSize, double scale) {
    // At scale 2, 240 by 135 points become 480 by 270 pixels. Each side is at least 1, because
    // scaling to an empty size gives a null image.
    const int w = std::max(1, int(std::lround(pointSize.width() * scale)));
    const int h = std::max(1, int(std::lround(pointSize.height() * scale)));
    // Premultiplied colours keep the hidden colour of transparent pixels from bleeding into their
    // neighbours when averaged.
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.isNull()) return source;
    // Makes the picture measure its size in points again when drawn, rather than its size in
    // pixels.
    out.setDevicePixelRatio(scale);
    return out;
}

}  // namespace

ScreenshotThumbnailController::ScreenshotThumbnailController(IScheduler& scheduler, HUD& hud,
                                                             QClipboard* clipboard,
                                                             std::function<bool()> compositorRunning)
    : scheduler_(scheduler),
      hud_(hud),
      clipboard_(clipboard),
      compositorRunning_(std::move(compositorRunning)) {}

// Deletes a card still on screen directly, without waiting for the event loop. If the card is
// already gone panel_ is null, and deleting null does nothing.
ScreenshotThumbnailController::~ScreenshotThumbnailController() {
    *alive_ = false;
    delete panel_.data();
}

ScreenshotThumbnailView* ScreenshotThumbnailController::panel() const { return panel_.data(); }

QSizeF ScreenshotThumbnailController::thumbnailSize(QSizeF imageSize) {
    const double w = imageSize.width() > 0 && imageSize.height() > 0 ? imageSize.width() : 320;
    const double h = imageSize.width() > 0 && imageSize.height() > 0 ? imageSize.height() : 200;
    // Shrinks to fit 240 by 160 without enlarging, then applies a floor of 80 by 60 that wins over
    // the fit. 1920 by 1080 gets 0.125 and becomes 240 by 135; 40 by 30 gets 2 and becomes 80 by
    // 60.
    const double s = std::max(std::min({240 / w, 1.0, 160 / h}), std::max(80 / w, 60 / h));
    return QSizeF(w * s, h * s);
}

QPoint ScreenshotThumbnailController::cardOrigin(const QRect& available, QSize cardSize) {
    // Adds the width to x because QRect::right() is one less than the true edge. In an area of
    // 1920 by 1040 at the origin, a card of 250 by 150 goes to 1650, 870.
    return QPoint(available.x() + available.width() - cardSize.width() - kScreenMargin,
                  available.y() + available.height() - cardSize.height() - kScreenMargin);
}

void ScreenshotThumbnailController::show(const QImage& image, std::optional<QByteArray> pngData,
                                         const QString& filePath, QScreen* screen, QSize fullSize) {
    // Must come before the current fields are set below, since finishDismiss clears them.
    if (panel_) finishDismiss();
    const QSizeF size = thumbnailSize(fullSize.isValid() ? fullSize : image.size());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2;
    const QImage thumbnail = thumbnailImage(image, size, scale);
    currentPath_ = filePath;
    // Copied before the view's constructor call moves pngData away.
    currentPngData_ = pngData;
    // A reduced picture is not kept here, so that a copy decodes the full one instead of handing
    // out the small one.
    if (!fullSize.isValid() || fullSize == image.size()) currentImage_ = image;

    std::weak_ptr<bool> alive = alive_;
    auto* view = new ScreenshotThumbnailView(
        thumbnail, std::move(pngData), filePath,
        [this, alive](int direction) {
            if (!alive.expired()) dismiss(direction);
        },
        [this, alive] {
            if (!alive.expired()) copyToClipboard();
        },
        [this, alive, filePath] {
            if (alive.expired()) return;
            // The callback has its own copy of the path, because finishDismiss clears currentPath_
            // before onEdit runs.
            if (panel_) finishDismiss();
            if (onEdit) onEdit(filePath);
        });
    const QSize cardSize(int(std::ceil(size.width())) + 2 * ScreenshotThumbnailView::kMargin,
                         int(std::ceil(size.height())) + 2 * ScreenshotThumbnailView::kMargin);
    view->resize(cardSize);
    // The attribute has to be set before winId() below creates the native window, which fixes
    // whether the window has an alpha channel.
    if (compositorRunning_ && compositorRunning_()) {
        view->setAttribute(Qt::WA_TranslucentBackground);
    } else {
        RoundedWindow::cutCorners(*view, QRectF(QPointF(), QSizeF(cardSize)), 8);
    }
    const QRect available = screen ? screenWorkArea(screen) : QRect(0, 0, 1280, 800);
    view->move(cardOrigin(available, cardSize));
    // Starts invisible, so the card does not flash at full strength before the fade begins.
    view->setWindowOpacity(0);
    // Asking for the id creates the native window; until then windowHandle() is null and there is
    // nothing to set the hints on.
    view->winId();
    X11WindowHints::makeStickyUtility(view->windowHandle());
    view->show();
    panel_ = view;

    auto* fadeIn = new QPropertyAnimation(view, "windowOpacity", view);
    fadeIn->setDuration(int(kFadeInSeconds * 1000));
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScreenshotThumbnailController::finishDismiss() {
    if (ScreenshotThumbnailView* view = panel_.data()) {
        view->hide();
        // The card may be the one whose click or close box got us here.
        view->deleteLater();
    }
    // The old view may still await deletion, but from here on panel() reports no card and a new
    // one can be shown.
    panel_.clear();
    currentPath_.clear();
    currentImage_.reset();
    currentPngData_.reset();
}

void ScreenshotThumbnailController::dismiss(int direction) {
    ScreenshotThumbnailView* view = panel_.data();
    if (!view) return;
    if (direction == 0) return finishDismiss();
    // The card travels its own width plus kSlideExtra: 250 wide, it moves 310 to either side.
    const QPoint target = view->pos() + QPoint((direction > 0 ? 1 : -1) * (view->width() + kSlideExtra), 0);
    // With no start value, the slide begins wherever the card is now. panel_ and the copy data
    // stay in place until the scheduled call ends it.
    auto* slide = new QPropertyAnimation(view, "pos", view);
    slide->setDuration(int(kSlideOutSeconds * 1000));
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    auto* fade = new QPropertyAnimation(view, "windowOpacity", view);
    fade->setDuration(int(kSlideOutSeconds * 1000));
    fade->setEndValue(0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // Neither guard keeps its object alive: the card or the controller may be gone when the
    // scheduled call runs.
    QPointer<ScreenshotThumbnailView> sliding = view;
    std::weak_ptr<bool> alive = alive_;
    scheduler_.schedule(kSlideOutSeconds, [this, alive, sliding] {
        // A card shown meanwhile is not the one that slid away.
        if (alive.expired() || !sliding || sliding != panel_) return;
        finishDismiss();
    });
}

// Offers PNG bytes, a decoded picture, or both; one of them is enough, and only when neither can
// be had does the copy fail.
void ScreenshotThumbnailController::copyToClipboard() {
    std::optional<QByteArray> png = currentPngData_;
    QImage full = currentImage_ ? *currentImage_ : QImage();
    if (full.isNull()) {
        // The card keeps no full picture: it is decoded again here, and
        // only up to a sane size.
        QByteArray bytes = png ? *png : QByteArray();
        // The file is read only when no PNG bytes were kept. A failed read leaves the bytes empty,
        // and the reader below then finds no picture.
        if (!png && !currentPath_.isEmpty()) {
            ScreenshotFileReader::Bytes read = ScreenshotFileReader::readBytes(currentPath_);
            if (!read.failure) bytes = std::move(read.data);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the file, so a rotated picture is pasted upright.
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // The size is asked for before decoding, so 12000 by 9000, 108 million pixels, is turned
        // away without allocating them. The 64-bit product cannot overflow as an int one could.
        if (size.isValid() && qint64(size.width()) * size.height() <= kClipboardImagePixels) full = reader.read();
    }
    // Reached with a picture but no PNG, as for other formats. If encoding fails, the decoded
    // picture still goes out alone.
    if (!png && !full.isNull()) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (full.save(&buffer, "PNG")) png = encoded;
    }
    if (!png && full.isNull()) {
        hud_.show(QStringLiteral("Could not copy the screenshot"), 1.6, 0.18);
        return;
    }
    auto* data = new QMimeData;
    if (png) data->setData(QStringLiteral("image/png"), *png);
    if (!full.isNull()) data->setImageData(full);
    // The clipboard takes ownership of the data; without a clipboard it has to be freed here.
    if (clipboard_) {
        clipboard_->setMimeData(data);
    } else {
        delete data;
    }
    hud_.show(QStringLiteral("Screenshot copied"), 1.6, 0.18);
}

}  // namespace tolva
