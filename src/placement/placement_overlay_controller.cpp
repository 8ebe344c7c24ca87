#include "placement/placement_overlay_controller.h"

#include <QGuiApplication>

#include "common/i_screen_capture_service.h"
#include "platform/display_list.h"
#include "platform/keyboard_state.h"
#include "platform/window_system.h"
#include "support/log.h"

namespace tolva {

PlacementOverlayController::PlacementOverlayController(Services services,
                                                       std::vector<DisplayGeometry> displays,
                                                       PlacementPreferences preferences,
                                                       std::optional<KeyCombo> holdCombo)
    : services_(std::move(services)),
      displays_(std::move(displays)),
      preferences_(std::move(preferences)),
      holdCombo_(services_.keyboard ? holdCombo : std::nullopt) {}

PlacementOverlayController::~PlacementOverlayController() { dismiss(); }

PlacementOverlayView* PlacementOverlayController::view(std::size_t i) const {
    if (i >= windows_.size()) return nullptr;
    return static_cast<PlacementOverlayView*>(windows_[i]->contentView());
}

void PlacementOverlayController::present() {
    if (presented_) return;
    if (displays_.empty()) {
        if (onCancel) onCancel();
        return;
    }
    presented_ = true;
    focusReturn_.remember();
    buildWindows();
    displayChange_ = connect(&services_.displays, &IDisplayList::changed, this, [this] {
        if (presented_) endWithCancel();
    });
    if (holdCombo_ && services_.keyboard) {
        holdMonitor_ = new HoldReleaseMonitor(
            *holdCombo_, [this] { finishFromHotkeyRelease(); }, *services_.keyboard, services_.scheduler);
        holdMonitor_->start();
    }
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    if (services_.capture && !services_.windowSystem.compositorRunning()) {
        // Shown once the frozen displays are in, so nothing flashes black;
        // our own windows (pins, the notepad) stay in the picture, as they
        // are on the screen the wheel covers.
        waitingForBackground_ = true;
        services_.capture->captureDisplaysAsShown(
            this, [this](CaptureResult<std::vector<DisplaySnapshot>> result) {
                if (!presented_ || !waitingForBackground_) return;
                waitingForBackground_ = false;
                if (result)
                    for (const DisplaySnapshot& snapshot : result.value())
                        for (std::size_t i = 0; i < windows_.size(); ++i)
                            if (displays_[i].id == snapshot.display.id)
                                view(i)->setBackground(snapshot.image);
                orderFront();
            });
        return;
    }
    orderFront();
}

void PlacementOverlayController::buildWindows() {
    const ScreenSpace space = services_.displays.screenSpace();
    const bool translucent = services_.windowSystem.compositorRunning();
    const std::optional<QString> holdText =
        holdCombo_ ? std::optional<QString>(holdCombo_->nativeText()) : std::nullopt;
    for (const DisplayGeometry& display : displays_) {
        auto* window = new SelectionOverlayWindow(display.frame, space, translucent);
        auto* view =
            new PlacementOverlayView(display, preferences_, holdText, !holdCombo_, services_.pointer);
        view->setDelegate(this);
        window->setContentView(view);
        window->setAccessibleName(QStringLiteral("Place the focused window"));
        window->setCursor(Qt::CrossCursor);
        windows_.push_back(window);
    }
}

void PlacementOverlayController::orderFront() {
    for (SelectionOverlayWindow* w : windows_) w->orderFront();
    const Point pointer = services_.pointer ? services_.pointer() : Point{};
    std::size_t key = 0;
    for (std::size_t i = 0; i < displays_.size(); ++i) {
        if (displays_[i].frame.contains(pointer)) {
            key = i;
            break;
        }
    }
    windows_[key]->makeKeyAndOrderFront();
    PlacementOverlayView* v = view(key);
    v->setActive(true);
    v->presentWheel(pointer);
    qCDebug(Log::window, "Placement wheel shown on display %u", displays_[key].id);
}

void PlacementOverlayController::dismiss() {
    if (!presented_) return;
    presented_ = false;
    waitingForBackground_ = false;
    disconnect(displayChange_);
    if (holdMonitor_) {
        holdMonitor_->stop();
        // The monitor may be reporting right now.
        holdMonitor_->deleteLater();
        holdMonitor_ = nullptr;
    }
    std::vector<SelectionOverlayWindow*> windows = std::move(windows_);
    windows_.clear();
    // The hold may end on a modifier's release while the shortcut's key still
    // repeats: with the wheel's keyboard grab gone, the repeats would type
    // into the window being placed. The grab that keeps them away is taken
    // before any wheel window hides: hiding one sends the server what is
    // queued, the end of the wheel's grab among it, and a repeat could come
    // in between. Asked right after the wheel lets go, the two reach the
    // server together.
    for (SelectionOverlayWindow* w : windows) w->resignKey();
    if (holdCombo_ && services_.keyboard) services_.keyboard->swallowUntilReleased(holdCombo_->keyCode);
    for (SelectionOverlayWindow* w : windows) {
        w->hide();
        w->close();
        // A view may be reporting right now.
        w->deleteLater();
    }
    QGuiApplication::restoreOverrideCursor();
    qCDebug(Log::window, "Placement wheel closed");
    focusReturn_.restore();
}

void PlacementOverlayController::endWithCancel() {
    if (!presented_) return;
    const auto handler = onCancel;
    dismiss();
    if (handler) handler();
}

void PlacementOverlayController::endWithSelection(const Rect& frame, const DisplayGeometry& display) {
    if (!presented_) return;
    const auto handler = onSelect;
    dismiss();
    if (handler) handler(frame, display);
}

void PlacementOverlayController::placementViewDidHover(PlacementOverlayView* hovered) {
    if (!presented_) return;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        PlacementOverlayView* v = view(i);
        if (v == hovered) continue;
        if (!v->isActive() && !v->selectedSlot() && !v->selectedZone() && !v->hasWheel()) continue;
        v->reset();
    }
}

void PlacementOverlayController::placementViewDidSelect(PlacementOverlayView*, const Rect& frame,
                                                        const DisplayGeometry& display) {
    endWithSelection(frame, display);
}

void PlacementOverlayController::placementViewDidCancel(PlacementOverlayView*) { endWithCancel(); }

void PlacementOverlayController::finishFromHotkeyRelease() {
    if (!presented_) return;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        PlacementOverlayView* v = view(i);
        if (v->selectedFrame()) {
            endWithSelection(*v->selectedFrame(), v->display());
            return;
        }
    }
    endWithCancel();
}

}  // namespace tolva
