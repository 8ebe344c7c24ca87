/*
 * Drives the command palette's window from opening to release: it builds the panel when needed,
 * fills its model, places it, fades it in and decides who gets the keyboard afterwards. The model
 * lives as long as the controller, while the panel may come and go beneath it. show() notes the
 * focus before its own window appears. hide(), dismissForAction() and dismissAndRestoreFocus()
 * share closePanel() and differ in what happens to the focus. closePanel() clears what was noted,
 * so callers that need it read it first. A closed panel stays hidden for a while before
 * releasePanel() drops it.
 */
#include "palette/launcher_controller.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVariantAnimation>

#include "palette/command_palette_items.h"
#include "palette/command_palette_model.h"
#include "palette/command_palette_panel.h"
#include "palette/command_palette_view.h"
#include "platform/linux/memory_return.h"
#include "platform/scheduler.h"
#include "platform/screen_work_area.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_hints.h"
#include "support/activate_when_exposed.h"
#include "support/focus_restorer.h"
#include "support/icon_registry.h"
#include "support/log.h"
#include "support/own_overlays.h"
#include "support/settings_store.h"
#include "support/window_fade.h"

namespace tolva {

namespace {

constexpr int kFadeInMilliseconds = 140;

}  // namespace

LauncherController::LauncherController(Services services)
    : s_(std::move(services)), model_(std::make_unique<CommandPaletteModel>()) {
    QPointer<LauncherController> self(this);
    // An action that leaves the palette open may have changed what the tiles show, so they are
    // rebuilt after it. One that closed the palette needs no rebuild, as show() refreshes anyway.
    model_->onAction = [self](const LauncherAction& action) {
        if (!self) return;
        if (self->onAction) self->onAction(action);
        if (self && self->isPanelVisible()) self->refresh();
    };
    model_->onClose = [self] {
        if (self) self->hide();
    };
}

LauncherController::~LauncherController() { removeEscapeMonitor(); }

bool LauncherController::isPanelVisible() const { return panel_ && panel_->isVisible(); }

// On a 1920 × 1040 area at the origin the frame is 620 × 560 at (650, 56). On a 600 × 500 area it
// shrinks to 568 × 420 at (16, 56), which leaves 24 px free at the bottom, since the 80 px taken
// off the height include the 56 px top gap.
QRect LauncherController::frameIn(const QRect& available) {
    const int width = std::min(available.width() - 32, kWidth);
    const int height = std::min(available.height() - 80, kHeight);
    const int x = available.x() + (available.width() - width) / 2;
    return QRect(x, available.y() + kTopGap, width, height);
}

QRect LauncherController::frameFor(QPoint pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return frameIn(screen ? screenWorkArea(screen) : QRect(0, 0, 1280, 800));
}

// Whether the panel stands above overlays is set when it is constructed, so a panel of the other
// kind is dropped and built anew, while one of the right kind is reused. fadeIn_ belongs to one
// particular panel and is cleared wherever that panel goes, so that it does not point to an
// animation of the old one.
void LauncherController::ensurePanel(bool aboveOverlays) {
    if (panel_ && panel_->isAboveOverlays() != aboveOverlays) {
        panel_->removeEventFilter(this);
        fadeIn_ = nullptr;
        panel_.reset();
    }
    if (panel_) return;
    panel_ =
        std::make_unique<CommandPalettePanel>(*model_, s_.windowSystem.compositorRunning(), aboveOverlays);
    // This filter reports the panel's loss of focus; it stays on for the panel's whole life,
    // unlike the application-wide one for Escape.
    panel_->installEventFilter(this);
    fadeIn_ = windowOpacityAnimation(*panel_, panel_.get(), 0.0, 1.0, kFadeInMilliseconds);
}

void LauncherController::releasePanel() {
    // A visible panel stays, whatever the timer says; the release is meant for one that nobody
    // reopened.
    if (!panel_ || panel_->isVisible()) return;
    panel_->removeEventFilter(this);
    fadeIn_ = nullptr;
    panel_.reset();
    MemoryReturn::trimHeap();
    qCDebug(Log::app, "Let the hidden command palette go");
}

void LauncherController::show() {
    if (isPanelVisible()) return;
    // Reopened before the delay is over, the hidden panel must not be released under the user.
    release_.cancel();
    const QList<QWindow*> overlays = ownOverlaysUp();
    const bool aboveOverlays = !overlays.isEmpty();
    // An overlay holding the keyboard gets it back when the palette is
    // dismissed: the program the window manager calls active lies beneath
    // the overlay, and drawing would go on with its keys going there.
    overlayHolder_ = {};
    if (aboveOverlays) {
        FocusHolder holder = s_.focus.rememberHolder();
        if (holder.own && overlays.contains(holder.own.data())) overlayHolder_ = holder;
    }
    ensurePanel(aboveOverlays);
    // This has to come before the panel is shown, because afterwards the palette itself could be
    // the window in front.
    focusReturn_.remember();
    refresh();
    panel_->view()->resetForShow();
    // Without a pointer source the point is (0, 0), so the display holding that point is used, or
    // else the primary one.
    panel_->setGeometry(frameFor(s_.pointer ? s_.pointer() : QPoint()));
    // Fully transparent before it is shown, so the panel does not flash at full strength ahead of
    // the fade.
    panel_->setWindowOpacity(0.0);
    if (aboveOverlays) {
        // No window manager hands it the keyboard: it takes it once it is
        // on the screen.
        whenExposed(panel_.get(), panel_.get(), [this](QWindow* shown) {
            if (isPanelVisible() && panel_->windowHandle() == shown) s_.windowSystem.focusOwnOverlay(shown);
        });
        panel_->show();
        panel_->raise();
    } else {
        panel_->show();
        panel_->raise();
        s_.windowSystem.activateOwnWindow(panel_->windowHandle());
    }
    // Dealt with after the toolkit's event handling, never inside it.
    destroyWatch_.watch(panel_->windowHandle(), [this] { goneTask_.start(0, [this] { panelDestroyed(); }); });
    // The application-wide filter catches Escape whichever of our widgets has the key event.
    installEscapeMonitor();
    // Starting an animation that is already running does nothing, so it is stopped first and
    // begins again from transparent.
    fadeIn_->stop();
    fadeIn_->start();
    qCDebug(Log::app, "Command palette shown");
}

void LauncherController::panelDestroyed() {
    if (!panel_) return;
    // Read before the panel is reset. It decides below whether the focus is returned: a panel that
    // was already hidden had none to give back.
    const bool shown = panel_->isVisible();
    release_.cancel();
    removeEscapeMonitor();
    overlayHolder_ = {};
    panel_->removeEventFilter(this);
    fadeIn_ = nullptr;
    // The toolkit would go on showing and hiding a window that no longer
    // exists.
    destroyWatch_.discard([this] { panel_.reset(); });
    qCDebug(Log::app, "The command palette's window was destroyed; it is built again at its next showing");
    if (shown) focusReturn_.restoreUnlessAnotherIsInFront();
    focusReturn_.forget();
}

void LauncherController::toggle() {
    if (isPanelVisible())
        hide();
    else
        show();
}

// Expects a visible panel: panel_ and fadeIn_ are used without a check, and each caller tests
// isPanelVisible() first. By default no one is handed the keyboard here, and the remembered
// program is forgotten at the end.
void LauncherController::closePanel(bool toOverlay) {
    // Hiding the active window deactivates it at once, which lands here again.
    if (closing_) return;
    closing_ = true;
    removeEscapeMonitor();
    fadeIn_->stop();
    // The overlay takes the keyboard before the palette goes: gone while it
    // held the keyboard, the palette would leave it to the window manager,
    // which hands it to a window of its own choosing.
    const FocusHolder holder = std::exchange(overlayHolder_, {});
    if (toOverlay && holder.own && holder.own->isVisible()) s_.focus.giveBack(holder);
    panel_->hide();
    focusReturn_.forget();
    closing_ = false;
    // Kept for a while, so that opening the palette again soon reuses the same panel.
    release_.start(kReleaseHiddenSeconds, [this] { releasePanel(); });
    qCDebug(Log::app, "Command palette closed");
}

void LauncherController::hide() {
    if (!isPanelVisible()) return;
    // Both answers are taken before closePanel(), which clears the remembered program and the
    // overlay holder. Either the overlay or the previous program gets the keyboard, not both.
    const std::optional<RunningApplication> previous = focusReturn_.app();
    const bool toOverlay = overlayHolder_.own && overlayHolder_.own->isVisible();
    closePanel(toOverlay);
    if (!toOverlay) s_.focus.restore(previous);
}

// Closes without handing the focus to anyone, which also suits the case where another window has
// already taken it.
void LauncherController::dismissForAction() {
    if (!isPanelVisible()) return;
    closePanel();
}

bool LauncherController::isFrontmost(const RunningApplication& app) {
    const std::optional<RunningApplication> front = s_.windowSystem.frontmostApplication();
    // Another window of the same process counts as well. The test for a pid above 0 keeps two
    // programs of unknown pid, both 0, from passing as the same one.
    return front && (front->window == app.window || (app.pid > 0 && front->pid == app.pid));
}

// Runs `then` once the previous program has the focus. The program is read first because
// closePanel() forgets it.
void LauncherController::dismissAndRestoreFocus(std::function<void()> then) {
    const std::optional<RunningApplication> previous = focusReturn_.app();
    if (isPanelVisible()) {
        closePanel();
        s_.focus.restore(previous);
    }
    // There is nothing to wait for when no program was remembered, when it is our own, has ended
    // or is already in front; the action then runs before this call returns.
    if (!previous || previous->pid == s_.windowSystem.ownProcessId() ||
        s_.windowSystem.isTerminated(*previous) || isFrontmost(*previous)) {
        if (then) then();
        return;
    }
    QPointer<LauncherController> self(this);
    // The first check comes after 0.025 s with 39 left, and the count falls by one each time. The
    // 40th check has 0 left and runs the action regardless, about 1 s after the start. If the
    // controller is destroyed in between, the action is dropped.
    s_.scheduler.schedule(kFocusCheckInterval, [self, app = *previous, then = std::move(then)]() mutable {
        if (self) self->checkFront(app, kFocusChecks - 1, std::move(then));
    });
}

// One of the checks while an action waits for the program it gave the focus
// back to; the last runs the action whatever is in front.
void LauncherController::checkFront(RunningApplication app, int attemptsLeft, std::function<void()> then) {
    if (attemptsLeft <= 0 || isFrontmost(app)) {
        if (attemptsLeft <= 0)
            qCDebug(Log::app, "The previous program did not come back in front; running anyway");
        if (then) then();
        return;
    }
    QPointer<LauncherController> self(this);
    s_.scheduler.schedule(kFocusCheckInterval, [self, app, attemptsLeft, then = std::move(then)]() mutable {
        if (self) self->checkFront(app, attemptsLeft - 1, std::move(then));
    });
}

void LauncherController::refreshIfVisible() {
    if (isPanelVisible()) refresh();
}

// Works on the model alone and does not touch the panel. Without a snapshot provider the tiles
// show a default-constructed activity.
void LauncherController::refresh() {
    const LauncherActivity activity = snapshotProvider ? snapshotProvider() : LauncherActivity{};
    model_->setItems(CommandPaletteItems::build(activity, s_.settings.settings(), &IconRegistry::contains,
                                                s_.settings.failedHotkeyActions()));
    model_->setLauncherShortcut(
        CommandPaletteItems::shortcutText(s_.settings.settings(), HotkeyAction::commandLauncher));
    model_->setPlacementShortcut(
        CommandPaletteItems::shortcutText(s_.settings.settings(), HotkeyAction::placementMode));
}

void LauncherController::installEscapeMonitor() {
    removeEscapeMonitor();
    qApp->installEventFilter(this);
    escapeMonitor_ = true;
}

void LauncherController::removeEscapeMonitor() {
    // The flag records whether the filter is on the application, which makes a second removal
    // harmless, as when the destructor runs after a close.
    if (!escapeMonitor_) return;
    qApp->removeEventFilter(this);
    escapeMonitor_ = false;
}

// Serves both filters: the panel's, for losing the focus, and the application's, for Escape.
// Returning false lets the event go on to its receiver.
bool LauncherController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_.get() && event->type() == QEvent::WindowDeactivate) {
        // A deactivation that was reclaimed does not count as losing the focus, so the palette
        // stays open.
        if (X11WindowHints::reclaimStrayDeactivation(panel_->windowHandle())) return false;
        // Another program took the focus: it keeps it.
        dismissForAction();
        return false;
    }
    if (!escapeMonitor_) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) return false;
    // Qt asks with a ShortcutOverride before it looks for shortcuts. Once that is accepted, Escape
    // arrives as an ordinary KeyPress, and that is what closes the palette below.
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape belongs to the palette, not to a shortcut of another window.
        event->accept();
        return false;
    }
    // The key is consumed, so the widget it was meant for does not act on the same Escape too.
    hide();
    return true;
}

}  // namespace tolva
