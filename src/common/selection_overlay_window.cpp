#include "common/selection_overlay_window.h"

#include <utility>

#include <qpa/qplatformscreen.h>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/linux/memory_return.h"
#include "platform/x11/x11_pointer_grab.h"
#include "platform/x11/x11_screen_shade.h"
#include "platform/x11/x11_window_hints.h"

namespace tolva {

SelectionOverlayWindow::SelectionOverlayWindow(const Rect& displayFrame, const ScreenSpace& space,
                                               bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      displayFrame_(displayFrame) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt picks a visual with alpha only for a window that asks before it
    // exists; asked later, the window stays opaque and the unpainted desktop
    // shows black.
    if (translucent) setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Select an area to pin"));
    home_ = space.toQtAligned(displayFrame);
    setGeometry(home_);
    // A compositing manager keeps drawing the overlay itself, so that the
    // desktop comes back the moment the overlay is parked off it.
    winId();
    X11WindowHints::keepComposited(windowHandle());
    windowHandle()->installEventFilter(this);
}

SelectionOverlayWindow::~SelectionOverlayWindow() {
    finishPopulating();
    resignKey();
}

void SelectionOverlayWindow::setContentView(QWidget* view) {
    if (content_ == view) return;
    delete content_;
    content_ = view;
    if (!view) return;
    view->setParent(this);
    view->setGeometry(contentRect());
    view->show();
}

QWidget* SelectionOverlayWindow::takeContentView() { return std::exchange(content_, nullptr); }

void SelectionOverlayWindow::orderFront() {
    if (parked_) {
        parked_ = false;
        const bool wasResting = std::exchange(resting_, false);
        if (std::exchange(shadedArrival_, false)) {
            // Already at its place, shaded: Qt may not have heard of the
            // move yet.
            setGeometry(home_);
            show();
            raise();
            enableUpdates();
            return;
        }
        // Parked or resting alike: a window drawn straight to the screen
        // kept no picture off the desktop, and painting it there first
        // would cost a whole paint and a whole copy to the server more.
        if (screenShade_ > 0 && returnShaded()) return;
        if (wasResting) setGeometry(QRect(parkedPlace(home_.size()), home_.size()));
        // The content of now goes into the window before it is back on the
        // display, never the picture it showed last time.
        enableUpdates();
        repaint();
        setGeometry(home_);
    }
    show();
    raise();
}

bool SelectionOverlayWindow::returnShaded() {
    // A window off the desktop keeps no picture: back at its place it shows the
    // screen under it, which is the frozen screen the view is about to
    // paint, and the server darkens it before the view's first paint (a
    // full buffer of fresh memory in both processes) is done.
    if (!X11ScreenShade::showsScreenUnder(windowHandle())) return false;
    // Updates stay off (as while parked) until the server's expose of the
    // window, which Qt answers with a full paint: nothing is painted for the
    // resize before it.
    awaitingExpose_ = true;
    setGeometry(home_);
    show();
    raise();
    X11ScreenShade::darkenInPlace(windowHandle(), screenShade_);
    QTimer::singleShot(kExposeWaitMs, this, [this] { endExposeWait(); });
    return true;
}

void SelectionOverlayWindow::endExposeWait() {
    if (!std::exchange(awaitingExpose_, false)) return;
    enableUpdates();
}

void SelectionOverlayWindow::enableUpdates() {
    // Turning updates on marks the whole window for its next paint. A view
    // shown while they were off still has Qt's own update of its showing
    // posted: delivered after that paint, it would paint the whole display
    // once more.
    QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
    if (content_) QCoreApplication::removePostedEvents(content_, QEvent::UpdateLater);
    setUpdatesEnabled(true);
}

bool SelectionOverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) endExposeWait();
    return QWidget::eventFilter(watched, event);
}

void SelectionOverlayWindow::park() {
    resignKey();
    if (!isVisible()) return;
    parked_ = true;
    awaitingExpose_ = false;
    setUpdatesEnabled(false);
    move(parkedPlace(home_.size()));
}

QRect SelectionOverlayWindow::contentRect() const {
    // The view keeps the display's size while the window rests shrunk, so
    // that it needs no new layout and no second paint when the window grows
    // back.
    return QRect(QPoint(0, 0), resting_ ? home_.size() : size());
}

QPoint SelectionOverlayWindow::parkedPlace(QSize size) {
    // Wholly outside the desktop, whose coordinates never go below zero.
    return QPoint(-size.width() - 64, -size.height() - 64);
}

void SelectionOverlayWindow::rest() {
    if (!parked_ || resting_) return;
    finishPopulating();
    resting_ = true;
    // The buffer that comes after the rest may well sit at the same address.
    populatedBuffer_ = nullptr;
    // Painted once at that size, so that the drawing buffer shrinks with it.
    setUpdatesEnabled(true);
    setGeometry(QRect(parkedPlace(QSize(1, 1)), QSize(1, 1)));
    repaint();
    setUpdatesEnabled(false);
}

void SelectionOverlayWindow::showResting() {
    if (isVisible()) return;
    parked_ = true;
    resting_ = true;
    setGeometry(QRect(parkedPlace(QSize(1, 1)), QSize(1, 1)));
    show();
    repaint();
    setUpdatesEnabled(false);
}

QRect SelectionOverlayWindow::nativeHome() const {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == home_ && screen->handle()) return screen->handle()->geometry();
    const qreal ratio = devicePixelRatio();
    return QRect((QPointF(home_.topLeft()) * ratio).toPoint(), (QSizeF(home_.size()) * ratio).toSize());
}

double SelectionOverlayWindow::homeDevicePixelRatio() const {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == home_) return screen->devicePixelRatio();
    return devicePixelRatio();
}

void SelectionOverlayWindow::leaveAfterShade() {
    shadedArrival_ = false;
    if (!parked_) return;
    // Qt may still think the window off the screen, where moving it there
    // would send nothing: it goes home first, then away.
    setGeometry(home_);
    setGeometry(resting_ ? QRect(parkedPlace(QSize(1, 1)), QSize(1, 1))
                         : QRect(parkedPlace(home_.size()), home_.size()));
    releasePreparedBuffer();
}

void SelectionOverlayWindow::releasePreparedBuffer() {
    if (!parked_ || !resting_) return;
    // A buffer grown for a capture goes back as the rest left it.
    finishPopulating();
    populatedBuffer_ = nullptr;
    if (QBackingStore* store = backingStore(); store && store->size() != QSize(1, 1))
        store->resize(QSize(1, 1));
}

void SelectionOverlayWindow::prepareDrawingBuffer(std::shared_ptr<GrabShade> shade) {
    if (!parked_ || !resting_ || populating_.running()) return;
    QBackingStore* store = backingStore();
    if (!store) return;
    // The size the first paint at home asks for, so that it keeps this buffer.
    store->resize(home_.size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const auto* image = static_cast<const QImage*>(device);
    if (image->constBits() == populatedBuffer_) return;
    populatedBuffer_ = image->constBits();
    // Taken side by side once the server has read the screen: while it reads
    // (as much memory again), they would hold up the darkened screen.
    constexpr std::size_t kParts = 4;
    populatingAfter_ = std::move(shade);
    std::function<void()> first;
    if (populatingAfter_) first = [shade = populatingAfter_] { shade->waitRead(); };
    populating_ = MemoryReturn::PopulateAside(const_cast<uchar*>(image->constBits()),
                                              std::size_t(image->sizeInBytes()), kParts, std::move(first));
}

void SelectionOverlayWindow::finishPopulating() {
    // Whoever joins the threads waits for no read.
    if (populatingAfter_) populatingAfter_->markRead();
    populating_.finish();
    populatingAfter_.reset();
}

void SelectionOverlayWindow::populateDrawingBuffer() {
    finishPopulating();
    QBackingStore* store = backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return;
    const auto* image = static_cast<const QImage*>(device);
    if (image->constBits() == populatedBuffer_) return;
    populatedBuffer_ = image->constBits();
    MemoryReturn::populate(const_cast<uchar*>(image->constBits()), std::size_t(image->sizeInBytes()));
}

void SelectionOverlayWindow::makeKeyAndOrderFront() {
    orderFront();
    if (QWindow* w = windowHandle()) {
        key_ = w->setKeyboardGrabEnabled(true);
        if (key_) grabPointerForWindow(w);
    }
    if (content_) content_->setFocus(Qt::OtherFocusReason);
}

void SelectionOverlayWindow::resignKey() {
    if (!key_) return;
    key_ = false;
    if (QWindow* w = windowHandle()) {
        ungrabPointer();
        w->setKeyboardGrabEnabled(false);
    }
}

void SelectionOverlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(contentRect());
}

void SelectionOverlayWindow::closeEvent(QCloseEvent* event) {
    resignKey();
    QWidget::closeEvent(event);
}

void SelectionOverlayWindow::hideEvent(QHideEvent* event) {
    resignKey();
    QWidget::hideEvent(event);
}

}  // namespace tolva
