/*
 * Turns one requested action into calls on the features that exist, reading their state afresh for
 * each request. Shortcuts, the wheel and the palette's close and annotation actions go through one
 * switch; the palette's other actions have a second switch, where most work waits until the
 * palette has closed and focus has gone back. Both share the capture, drawing, notes and calendar
 * helpers, so a change there reaches every entry point. Features may be null and are tested before
 * use. State that can change while the palette closes must be read inside the deferred closure,
 * not before it.
 */
#include "app/action_dispatcher.h"

#include "support/log.h"

namespace tolva {

namespace {
// Calling an empty std::function throws, so an operation that was left unset is skipped here and
// the request simply does nothing.
void run(const std::function<void()>& f) {
    if (f) f();
}
}  // namespace

// The feature set is held by reference and must outlive the dispatcher. A feature added to or
// removed from the set later is seen at the next action.
ActionDispatcher::ActionDispatcher(FeatureSet& features, ShellOperations operations)
    : f_(features), ops_(std::move(operations)) {}

// A true answer also proves that f_.draw is not null; callers dereference it on the strength of
// that. placing() gives the same promise for f_.placement.
bool ActionDispatcher::drawingActive() const { return f_.draw && f_.draw->isActive(); }
bool ActionDispatcher::placing() const { return f_.placement && f_.placement->isPlacing(); }

// The snip feature itself is left alone here, and the text capture is among the things cancelled,
// so the ocrRegion case of handle() cannot use this helper and stops its rivals one by one.
void ActionDispatcher::prepareCapture() {
    if (f_.draw) f_.draw->stop();
    if (f_.ocrRegion) f_.ocrRegion->cancel();
    if (f_.scrolling) f_.scrolling->cancel(false);
}

void ActionDispatcher::startCapture(HotkeyAction action) {
    prepareCapture();
    // The preparation has already run, so a capture request ends drawing, text capture and
    // scrolling even when there is no snip feature to begin a new one.
    if (!f_.snip) return;
    using A = HotkeyAction;
    switch (action) {
        case A::snip: f_.snip->begin(ISnipCoordinator::Mode::snip); break;
        case A::livePin: f_.snip->begin(ISnipCoordinator::Mode::live); break;
        case A::scrollingSnip: f_.snip->begin(ISnipCoordinator::Mode::scrolling); break;
        case A::delayedSnip: f_.snip->beginDelayed(3); break;
        case A::repeatSnip: f_.snip->repeatLastSnip(); break;
        default: break;
    }
}

void ActionDispatcher::toggleDrawing() {
    if (!f_.draw) return;
    if (f_.draw->isActive())
        f_.draw->stop();
    else
        f_.draw->start();
}

void ActionDispatcher::handle(HotkeyAction action) {
    // For a global shortcut AppEnvironment has cancelled the wheel before calling in, so the call
    // runs twice on that path; the palette's actions that come through here depend on this one.
    if (f_.radial) f_.radial->cancelAll();
    using A = HotkeyAction;
    switch (action) {
        case A::snip:
        case A::livePin:
        case A::scrollingSnip:
        case A::delayedSnip:
        case A::repeatSnip:
            startCapture(action);
            break;
        case A::pinClipboard:
            run(ops_.pinFromClipboard);
            break;
        case A::ocrRegion:
            if (f_.draw) f_.draw->stop();
            if (f_.scrolling) f_.scrolling->cancel(false);
            if (f_.snip) f_.snip->cancel();
            if (f_.ocrRegion) f_.ocrRegion->begin();
            break;
        case A::closePin:
            // Also while a placement runs: the wheel goes on over the pins
            // that remain.
            if (f_.floats)
                if (IPinState* pin = f_.floats->focusedPin()) f_.floats->requestClose(pin);
            break;
        case A::closeAllPins:
            if (f_.floats) f_.floats->closeAll();
            break;
        case A::toggleClickThrough:
            handleClickThrough();
            break;
        case A::toggleAnnotation:
            if (f_.floats) f_.floats->toggleAnnotationForFocused();
            break;
        case A::openMedia:
            if (f_.media) f_.media->toggle();
            break;
        case A::hideMedia:
            if (f_.media) f_.media->toggleVisibility();
            break;
        case A::screenDraw:
            toggleDrawing();
            break;
        case A::notes:
            toggleNotes();
            break;
        case A::calendar:
            toggleCalendar();
            break;
        // Passes true, where the palette and the menus pass false. A placement that is already
        // running is not cancelled from here, unlike in the palette's version.
        case A::placementMode:
            if (f_.draw) f_.draw->stop();
            if (f_.placement) f_.placement->begin(true);
            break;
        case A::commandLauncher:
            if (f_.launcher) f_.launcher->toggle();
            break;
    }
}

// Exactly one target is chosen, and the first match wins: active drawing, a media window that
// already lets clicks through, a media window that is key, then the focused pin.
void ActionDispatcher::handleClickThrough() {
    if (drawingActive()) {
        f_.draw->setClickThrough(!f_.draw->isClickThrough());
        return;
    }
    // The return sits outside the visibility test. With a click-through media window that is not
    // visible, the shortcut changes nothing and does not fall through to the pins.
    if (f_.media && f_.media->hasWindow() && f_.media->isClickThrough()) {
        if (f_.media->isWindowVisible()) f_.media->setClickThrough(false);
        return;
    }
    if (f_.media && f_.media->hasWindow() && f_.media->isWindowKey()) {
        if (f_.media->isWindowVisible()) f_.media->setClickThrough(true);
        return;
    }
    if (f_.floats) f_.floats->toggleClickThroughForFocused();
}

void ActionDispatcher::toggleNotes() {
    if (!f_.notes) return;
    // While drawing is active the toggle can only open: drawing stops, and a panel that was
    // already visible stays visible instead of being hidden.
    if (drawingActive()) {
        f_.draw->stop();
        if (!f_.notes->isPanelVisible()) f_.notes->show();
        return;
    }
    if (f_.notes->isPanelVisible())
        f_.notes->hide();
    else
        f_.notes->show();
}

void ActionDispatcher::toggleCalendar() {
    if (!f_.calendar) return;
    if (drawingActive()) {
        f_.draw->stop();
        if (!f_.calendar->isPanelVisible()) f_.calendar->show();
        return;
    }
    if (f_.calendar->isPanelVisible())
        f_.calendar->hide(true);
    else
        f_.calendar->show();
}

void ActionDispatcher::performLauncherAction(const LauncherAction& action) {
    if (placing()) {
        // Placement mode must get through with the placement still running. Its own branch cancels
        // a running placement; if it were cancelled here first, that branch would find none and
        // begin a new one.
        if (const HotkeyAction* a = action.asHotkey(); a && *a == HotkeyAction::placementMode) {
            performLauncherHotkey(*a);
            return;
        }
        f_.placement->cancel();
    }
    if (const LauncherAppAction* app = action.asApp()) {
        using P = LauncherAppAction;
        // Unlocking click-through and copying diagnostics leave the palette open. The others
        // dismiss it before the switch, so it is already told to go when a window or prompt is
        // opened.
        if (*app != P::unlockClickThrough && *app != P::copyDiagnostics && f_.launcher)
            f_.launcher->dismissForAction();
        switch (*app) {
            case P::settings: run(ops_.showSettings); break;
            case P::welcome: run(ops_.showOnboarding); break;
            case P::quickStart: run(ops_.showQuickStart); break;
            case P::changeVideoURL:
                if (f_.media) f_.media->promptForURL();
                break;
            case P::translator:
                if (f_.translator) f_.translator->show();
                break;
            case P::pinClipboard: run(ops_.pinFromClipboard); break;
            case P::pinFile: run(ops_.promptPinFile); break;
            case P::saveLastSnipAsPreset: run(ops_.promptSaveLastSnipAsPreset); break;
            case P::comparePins: run(ops_.comparePins); break;
            case P::unlockClickThrough: run(ops_.unlockClickThrough); break;
            case P::copyDiagnostics: run(ops_.copyDiagnostics); break;
        }
        return;
    }
    // Dereferenced without a test: an action that is not an app action is taken to be a hotkey. A
    // third kind of LauncherAction would need its own branch above.
    performLauncherHotkey(*action.asHotkey());
}

void ActionDispatcher::afterPaletteFocusReturns(std::function<void()> then) {
    // Without a palette there is no focus to hand back, so the closure runs at once, inside this
    // call.
    if (!f_.launcher) {
        then();
        return;
    }
    // The closures capture this, so the check has to happen before they are entered. The weak
    // pointer covers a destroyed flag, and the false value covers a dispatcher whose destructor
    // has begun.
    std::weak_ptr<bool> alive = alive_;
    f_.launcher->dismissAndRestoreFocus([alive, then = std::move(then)] {
        if (auto a = alive.lock(); a && *a) then();
    });
}

void ActionDispatcher::performLauncherHotkey(HotkeyAction action) {
    using A = HotkeyAction;
    switch (action) {
        case A::snip:
        case A::livePin:
        case A::scrollingSnip:
        case A::delayedSnip:
        case A::repeatSnip:
            afterPaletteFocusReturns([this, action] { startCapture(action); });
            break;
        case A::pinClipboard:
            afterPaletteFocusReturns([this] { run(ops_.pinFromClipboard); });
            break;
        case A::ocrRegion:
            // Unlike the shortcut, the palette leaves a scrolling capture running.
            afterPaletteFocusReturns([this] {
                if (f_.draw) f_.draw->stop();
                if (f_.snip) f_.snip->cancel();
                if (f_.ocrRegion) f_.ocrRegion->begin();
            });
            break;
        case A::openMedia:
            afterPaletteFocusReturns([this] {
                if (f_.media) f_.media->toggle();
            });
            break;
        case A::hideMedia:
            afterPaletteFocusReturns([this] {
                if (f_.media) f_.media->toggleVisibility();
            });
            break;
        case A::screenDraw:
            afterPaletteFocusReturns([this] { toggleDrawing(); });
            break;
        case A::notes:
            afterPaletteFocusReturns([this] { toggleNotes(); });
            break;
        case A::calendar:
            afterPaletteFocusReturns([this] { toggleCalendar(); });
            break;
        case A::placementMode:
            afterPaletteFocusReturns([this] {
                if (f_.draw) f_.draw->stop();
                if (!f_.placement) return;
                // Read after focus has returned, so the choice between cancelling and beginning
                // follows the state at that moment.
                if (f_.placement->isPlacing())
                    f_.placement->cancel();
                else
                    f_.placement->begin(false);
            });
            break;
        // These act at once, without asking the palette to close or to give focus back.
        case A::closePin:
        case A::closeAllPins:
        case A::toggleAnnotation:
            handle(action);
            break;
        case A::toggleClickThrough:
            paletteClickThrough();
            break;
        case A::commandLauncher:
            if (f_.launcher && f_.launcher->isPanelVisible()) f_.launcher->hide();
            break;
    }
}

// Differs from the shortcut's order: there is no test for a key media window, and a locked pin is
// looked for before a visible media window is switched.
void ActionDispatcher::paletteClickThrough() {
    if (drawingActive()) {
        afterPaletteFocusReturns([this] {
            // Tested again because drawing may have ended while the palette was closing.
            if (drawingActive()) f_.draw->setClickThrough(!f_.draw->isClickThrough());
        });
        return;
    }
    IMediaController* media = f_.media && f_.media->hasWindow() ? f_.media.get() : nullptr;
    if (media && media->isClickThrough()) {
        if (media->isWindowVisible()) media->setClickThrough(false);
        return;
    }
    if (f_.floats) {
        for (IPinState* pin : f_.floats->pins()) {
            // One locked pin is enough to make them all interactive: with three pins of which one
            // is locked, the action unlocks and returns, and locks nothing.
            if (pin->clickThroughLocked()) {
                f_.floats->makeAllInteractive();
                return;
            }
        }
    }
    if (media) {
        if (media->isWindowVisible()) {
            // A click-through media window has returned above, so this toggle turns click-through
            // on.
            media->setClickThrough(!media->isClickThrough());
            return;
        }
        if (media->isSlidOff()) return;
    }
    if (f_.floats) f_.floats->toggleClickThroughForFocused();
}

LauncherActivity ActionDispatcher::launcherSnapshot() const {
    LauncherActivity s;
    bool anyPinClickThrough = false;
    if (f_.floats) {
        const auto pins = f_.floats->pins();
        s.pinCount = std::int64_t(pins.size());
        for (IPinState* pin : pins) {
            s.isAnnotating = s.isAnnotating || pin->isAnnotating();
            anyPinClickThrough = anyPinClickThrough || pin->clickThroughLocked();
        }
    }
    const bool media = f_.media && f_.media->hasWindow();
    // A window that has slid off counts as open and hidden together; a visible one that has not is
    // open only.
    s.isMediaOpen = media && (f_.media->isWindowVisible() || f_.media->isSlidOff());
    s.isMediaHidden = media && f_.media->isSlidOff();
    // One flag stands for three sources: any locked pin, the media window, or the drawing layer,
    // which is asked whether or not drawing is active.
    s.isClickThrough = anyPinClickThrough || (media && f_.media->isClickThrough()) ||
                       (f_.draw && f_.draw->isClickThrough());
    s.isPlacing = placing();
    s.isDrawing = drawingActive();
    s.isNotesOpen = f_.notes && f_.notes->isPanelVisible();
    s.isCalendarOpen = f_.calendar && f_.calendar->isPanelVisible();
    return s;
}

}  // namespace tolva
