#include "platform/x11/x11_own_window_watch.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/x11/x11_screen_grabber.h"

namespace tolva {

namespace {

// The X server's pixels of a widget's place, as Qt lays it out (its units
// are the server's pixels times the device pixel ratio).
QRect devicePixelsOf(const QWidget& w) {
    const qreal ratio = w.devicePixelRatioF();
    const QRect r = w.frameGeometry();
    return QRect(int(std::floor(r.x() * ratio)), int(std::floor(r.y() * ratio)),
                 int(std::ceil(r.width() * ratio)), int(std::ceil(r.height() * ratio)));
}

std::vector<std::uint32_t> shownWindows() {
    std::vector<std::uint32_t> ids;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->handle()) ids.push_back(std::uint32_t(w->winId()));
    return ids;
}

}  // namespace

X11OwnWindowWatch::X11OwnWindowWatch(std::weak_ptr<X11ScreenGrabber> grabber, QObject* parent)
    : QObject(parent), grabber_(std::move(grabber)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

X11OwnWindowWatch::~X11OwnWindowWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool X11OwnWindowWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Move && type != QEvent::Resize)
        return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    // Qt's tray icon shows as a top-level a moment before the tray embeds
    // it, and embedded it leaves the tray in the picture: nothing under it is
    // ever read. Made readable, every window under its first place would
    // cost the server a pixmap of its own (the desktop's size for a window
    // filling the screen), memory the server's allocator keeps once freed.
    if (widget->inherits("QSystemTrayIconSys")) return false;
    // A widget hears of its showing before its window is mapped: the place
    // it is about to cover is made readable now, while nothing of ours hides
    // it yet.
    if (type == QEvent::Show)
        update(devicePixelsOf(*widget), std::uint32_t(widget->internalWinId()));
    else if (widget->isVisible() || type == QEvent::Hide)
        updateSoon();
    return false;
}

void X11OwnWindowWatch::updateSoon() {
    // A drag sends a move per step: one update for all that came meanwhile.
    if (updatePending_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            updatePending_ = false;
            update({}, 0);
        },
        Qt::QueuedConnection);
}

void X11OwnWindowWatch::update(QRect arriving, std::uint32_t arrivingWindow) {
    if (const std::shared_ptr<X11ScreenGrabber> grabber = grabber_.lock())
        grabber->keepReadableUnder(shownWindows(), arriving, arrivingWindow);
}

}  // namespace tolva
