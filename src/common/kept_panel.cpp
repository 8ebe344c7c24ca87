#include "common/kept_panel.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/defaults_store.h"
#include "platform/linux/memory_return.h"
#include "platform/screen_work_area.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_frame.h"
#include "support/focus_restorer.h"
#include "support/log.h"

namespace tolva {

namespace {
// Long enough that a drag writes the frame once, at its end.
constexpr double kFrameSaveDelay = 0.35;
// How long after a showing, and how often at most, a frame the window
// manager put elsewhere is moved to the place asked for.
constexpr int kSettleMilliseconds = 1000;
constexpr int kMaxCorrections = 3;

std::vector<QRect> workAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screenWorkArea(screen));
    return areas;
}

int clampedStart(int start, int length, int areaStart, int areaLength) {
    return std::clamp(start, areaStart, areaStart + std::max(areaLength - length, 0));
}
}  // namespace

KeptPanel::KeptPanel(Services services, QString frameKey, std::function<void()> closeRequested)
    : s_(services),
      frameKey_(std::move(frameKey)),
      closeRequested_(std::move(closeRequested)),
      frameSave_(s_.scheduler),
      dropTask_(s_.scheduler),
      goneTask_(s_.scheduler) {}

void KeptPanel::watch(QWidget* panel) {
    panel_ = panel;
    panel_->installEventFilter(this);
    if (QWindow* window = panel_->windowHandle()) {
        window->installEventFilter(this);
        // Let go after the toolkit's event handling, never inside it.
        destroyWatch_.watch(window, [this] { goneTask_.start(0, [this] { panelDestroyed(); }); });
    }
}

void KeptPanel::rebuildWhenDestroyed(std::function<void()> gone) { gone_ = std::move(gone); }

void KeptPanel::panelDestroyed() {
    frameSave_.cancel();
    dropTask_.cancel();
    placing_.reset();
    if (!panel_ || !gone_) return;
    const bool shown = panel_->isVisible();
    // Its last frame stays stored: it opens there again.
    destroyWatch_.discard(gone_);
    if (shown) focusReturn_.restoreUnlessAnotherIsInFront();
}

std::optional<QRect> KeptPanel::reachableFrame(const QRect& frame, int titleHeight,
                                               const std::vector<QRect>& areas) {
    const QRect title(frame.topLeft(), QSize(frame.width(), std::min(titleHeight, frame.height())));
    const QRect* best = nullptr;
    qint64 bestShown = 0;
    for (const QRect& area : areas) {
        if (area.contains(title)) return frame;
        const QRect shown = area.intersected(frame);
        const qint64 size = qint64(shown.width()) * shown.height();
        if (size > bestShown) {
            bestShown = size;
            best = &area;
        }
    }
    if (!best) return std::nullopt;
    const QSize size = frame.size().boundedTo(best->size());
    const int x = clampedStart(frame.x(), size.width(), best->x(), best->width());
    const int y = clampedStart(frame.y(), std::min(titleHeight, size.height()), best->y(), best->height());
    return QRect(QPoint(x, y), size);
}

std::optional<QRect> KeptPanel::savedFrame(QSize minimum) const {
    const QVariant saved = s_.defaults.value(frameKey_);
    if (!saved.canConvert<QRect>()) return std::nullopt;
    const QRect frame = saved.toRect();
    if (frame.width() < minimum.width() || frame.height() < minimum.height()) return std::nullopt;
    return reachableFrame(frame, std::max(kTitleStrip, knownExtents().top()), workAreas());
}

void KeptPanel::placeForShowing(QSize minimum, const QRect& fallback) {
    if (!panel_ || panel_->isVisible()) return;
    const QRect wanted = savedFrame(minimum).value_or(fallback);
    const QRect client = wanted.marginsRemoved(knownExtents());
    requestedClient_ = client.translated(-mapShift_.value_or(QPoint()));
    panel_->setGeometry(requestedClient_);
    placing_ = wanted;
    corrections_ = 0;
    sinceShow_.start();
}

QRect KeptPanel::visibleAreaUnder(QPoint pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screenWorkArea(screen) : QRect(0, 0, 1280, 800);
}

QPoint KeptPanel::mapShiftFrom(QPoint observed, const QMargins& extents) {
    const QPoint framePlaced(extents.left(), extents.top());
    return (observed - framePlaced).manhattanLength() < observed.manhattanLength() ? framePlaced : QPoint();
}

void KeptPanel::rememberFrontmost() {
    focusReturn_.remember();
    ownFront_ = nullptr;
    if (focusReturn_.app()) return;
    const FocusHolder holder = s_.focus.rememberHolder();
    if (!holder.app && holder.own && holder.own->isVisible() && holder.own != panel_->windowHandle())
        ownFront_ = holder.own;
}

QMargins KeptPanel::knownExtents() const { return extents_.value_or(QMargins()); }

QRect KeptPanel::currentFrame() const {
    if (const std::optional<QRect> frame = X11WindowFrame::frame(panel_->windowHandle())) return *frame;
    return panel_->geometry().marginsAdded(knownExtents());
}

void KeptPanel::settlePlacement() {
    QWindow* window = panel_->windowHandle();
    const std::optional<QRect> client = X11WindowFrame::client(window);
    const std::optional<QMargins> extents = X11WindowFrame::extents(window);
    if (!client || !extents) {
        placing_.reset();
        return;
    }
    // The first look after the window manager placed the window tells how
    // it treats the position asked for.
    if (corrections_ == 0) mapShift_ = mapShiftFrom(client->topLeft() - requestedClient_.topLeft(), *extents);
    extents_ = *extents;
    const QRect wantedClient = placing_->marginsRemoved(*extents);
    const QSize wantedSize =
        wantedClient.size().expandedTo(panel_->minimumSize()).boundedTo(panel_->maximumSize());
    if (client->topLeft() == wantedClient.topLeft() && client->size() == wantedSize) {
        qCDebug(Log::window, "\"%s\" settled at %d,%d", qUtf8Printable(panel_->windowTitle()), client->x(),
                client->y());
        placing_.reset();
        return;
    }
    if (corrections_ >= kMaxCorrections || sinceShow_.elapsed() > kSettleMilliseconds) {
        qCInfo(Log::window, "The window manager keeps \"%s\" at %d,%d instead of %d,%d",
               qUtf8Printable(panel_->windowTitle()), client->x(), client->y(), wantedClient.x(),
               wantedClient.y());
        placing_.reset();
        return;
    }
    ++corrections_;
    qCDebug(Log::window, "\"%s\" placed at %d,%d by the window manager; moving it to %d,%d",
            qUtf8Printable(panel_->windowTitle()), client->x(), client->y(), wantedClient.x(),
            wantedClient.y());
    X11WindowFrame::moveClient(window, QRect(wantedClient.topLeft(), wantedSize));
}

bool KeptPanel::anotherOwnWindowInFront() const {
    const auto front = s_.windowSystem.frontmostApplication();
    if (!front || front->pid != s_.windowSystem.ownProcessId()) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->handle() || !window->isVisible() || window == panel_->windowHandle()) continue;
        if (std::uint32_t(window->winId()) == front->window) return true;
    }
    return false;
}

void KeptPanel::dropWhenLongHidden(std::function<void()> drop) { drop_ = std::move(drop); }

void KeptPanel::hide() {
    frameSave_.cancel();
    if (!panel_) return;
    if (drop_) {
        dropTask_.start(kHiddenKeepSeconds, [this] {
            if (!panel_ || panel_->isVisible()) return;
            const QList<QWidget*> own = panel_->findChildren<QWidget*>();
            if (std::any_of(own.begin(), own.end(),
                            [](QWidget* w) { return w->isWindow() && w->isVisible(); }))
                return;
            qCDebug(Log::window, "Let the hidden \"%s\" go", qUtf8Printable(panel_->windowTitle()));
            drop_();
            // What the panel held goes back to the system, not only to the heap.
            MemoryReturn::trimHeap();
        });
    }
    s_.defaults.setValue(frameKey_, currentFrame());
    placing_.reset();
    // The user went on in another window of ours (a pin): it keeps the focus.
    const bool keepFocusWhereItIs = anotherOwnWindowInFront();
    // Opened over a window of ours, the panel hands the keyboard back to it
    // before it goes, and raises it: left to the window manager, the
    // keyboard may go to another program, or the window stay behind the one
    // it belongs to.
    const QPointer<QWindow> ownFront = std::exchange(ownFront_, nullptr);
    const bool backToOwn = !keepFocusWhereItIs && !focusReturn_.app() && ownFront && ownFront->isVisible();
    if (backToOwn) s_.focus.giveBack(FocusHolder{std::nullopt, ownFront});
    hiding_ = true;
    panel_->hide();
    hiding_ = false;
    if (keepFocusWhereItIs || backToOwn)
        focusReturn_.forget();
    else
        focusReturn_.restoreUnlessAnotherIsInFront();
}

void KeptPanel::panelLostFocus() {
    // Our own hiding takes the focus away too: that is no choice of the
    // user's, and the program remembered still gets it back.
    if (hiding_ || !panel_->isVisible()) return;
    // The focus went to another program: that one gets it back later. Gone
    // to one of our own windows (a question of this panel's, a pin), the
    // program remembered still does, unless that window of ours is in front
    // when the panel hides.
    const auto front = s_.windowSystem.frontmostApplication();
    if (!front || front->pid == s_.windowSystem.ownProcessId()) return;
    focusReturn_.remember(front);
    ownFront_ = nullptr;
}

bool KeptPanel::eventFilter(QObject* watched, QEvent* event) {
    if (!panel_) return false;
    if (watched == panel_->windowHandle()) {
        if (event->type() == QEvent::Expose && placing_ && panel_->windowHandle()->isExposed())
            settlePlacement();
        return false;
    }
    if (watched != panel_) return false;
    switch (event->type()) {
        case QEvent::Close:
            // The close button only hides. A close the program asks for
            // itself (quitting closes every window) goes ahead: refusing it
            // would refuse the quit.
            if (!event->spontaneous()) return false;
            event->ignore();
            if (closeRequested_) closeRequested_();
            return true;
        case QEvent::Resize:
        case QEvent::Move:
            if (placing_ && corrections_ > 0) settlePlacement();
            if (panel_->isVisible())
                frameSave_.start(kFrameSaveDelay, [this] {
                    if (panel_ && panel_->isVisible()) s_.defaults.setValue(frameKey_, currentFrame());
                });
            break;
        case QEvent::WindowDeactivate:
            panelLostFocus();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tolva
