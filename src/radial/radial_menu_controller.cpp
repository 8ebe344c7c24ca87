/*
 * Runs the wheel as a state machine fed by input events: idle, pending while pendingTask_ waits,
 * shown while panel_ is set. route() passes modifier changes to applyModifiers(), which starts the
 * wait or ends a shown wheel through finish(). When the wait is over showAt() builds the panel and
 * its view, and closeWheel() takes them down again. Pointer motion and a poll both lead to
 * updateHighlight(), which sets the highlighted_ index that finish() acts on. With no compositor
 * but a capture service, the panel exists unseen until the capture answers.
 */
#include "radial/radial_menu_controller.h"

#include <cmath>

#include "common/i_screen_capture_service.h"
#include "common/radial_menu_preference.h"
#include "core/launcher_catalog.h"
#include "platform/display_list.h"
#include "platform/keyboard_state.h"
#include "platform/window_system.h"
#include "radial/radial_geometry.h"
#include "radial/radial_menu_panel.h"
#include "radial/radial_menu_view.h"
#include "support/log.h"

namespace tolva {
namespace {

const ModifierSet kCombination{ModifierSet::control, ModifierSet::option};
const ModifierSet kOthers{ModifierSet::command, ModifierSet::shift};
// Both sets together. Masking with it keeps any further modifier the keyboard reports from
// spoiling the comparison in pendingTaskFired().
const ModifierSet kLooked{ModifierSet::control, ModifierSet::option, ModifierSet::command,
                          ModifierSet::shift};

}  // namespace

RadialMenuController::RadialMenuController(Services services)
    : s_(std::move(services)), pendingTask_(s_.scheduler), fadeTask_(s_.scheduler), pollTask_(s_.scheduler) {}

RadialMenuController::~RadialMenuController() {
    // The monitor's callback holds `this`, so it is stopped before the rest is torn down.
    // closeWheel() still calls the monitor, so the services must outlive the controller.
    s_.input.stop();
    pendingTask_.cancel();
    closeWheel();
}

void RadialMenuController::start() {
    if (started_) return;
    started_ = true;
    // Keys and clicks matter only while the wheel's combination is held.
    s_.input.setActivityGate(kCombination);
    const bool watching = s_.input.start([this](const IGlobalInputMonitor::Event& e) { route(e); });
    // started_ stays set when watching fails, so a new attempt needs stop() first. The warning is
    // logged once per controller.
    if (!watching && !warnedUnavailable_) {
        warnedUnavailable_ = true;
        qCWarning(Log::app, "The action wheel is unavailable: the display does not report input (XInput 2).");
    }
}

void RadialMenuController::stop() {
    started_ = false;
    s_.input.stop();
    cancelAll();
}

void RadialMenuController::cancelAll() {
    pendingTask_.cancel();
    closeWheel();
}

bool RadialMenuController::isVisible() const { return panel_ && !waitingForBackground_; }

void RadialMenuController::route(const IGlobalInputMonitor::Event& event) {
    using Kind = IGlobalInputMonitor::EventKind;
    switch (event.kind) {
        case Kind::buttonDown:
        case Kind::keyDown:
        case Kind::scroll:
            // Ends the wait too: Ctrl+Alt+T pressed within 0.45 s is a shortcut and brings no
            // wheel. With the keys still held, nothing starts a new wait until another
            // modifiersChanged arrives.
            if (isShown() || isPending()) cancelAll();
            break;
        case Kind::pointerMoved:
            if (isShown()) updateHighlight();
            break;
        case Kind::modifiersChanged:
            applyModifiers(event.modifiers);
            break;
    }
}

void RadialMenuController::applyModifiers(ModifierSet modifiers) {
    const bool other = !modifiers.isDisjoint(kOthers);
    const bool held = modifiers.contains(kCombination);
    if (isShown()) {
        // Tested before the release, so an event that both adds Shift and drops Ctrl cancels and
        // runs nothing.
        if (other) {
            cancelAll();
        } else if (!held) {
            finish();
        }
    } else if (isPending()) {
        if (other || !held) pendingTask_.cancel();
    } else if (held && !other) {
        // Also reached when Shift or Super is let go while Ctrl and Alt stay down; the full delay
        // then starts afresh.
        scheduleShow();
    }
}

// Asked when the wait starts and again when it ends, as the answers may change in between. A
// screenReaderRunning or canShow that is not set does not block the wheel.
bool RadialMenuController::mayShow() const {
    if (!RadialMenuPreference::isEnabled(s_.defaults)) return false;
    if (s_.screenReaderRunning && s_.screenReaderRunning()) return false;
    return !canShow || canShow();
}

void RadialMenuController::scheduleShow() {
    if (!mayShow()) return;
    pendingTask_.start(kShowDelay, [this] { pendingTaskFired(); });
}

void RadialMenuController::pendingTaskFired() {
    if (!mayShow()) return;
    // The keys as they are now, not as the events told: a change no event
    // reported still counts.
    if (s_.keyboard.heldModifiers().intersected(kLooked) != kCombination) return;
    showAt(s_.pointer ? s_.pointer() : Point{});
}

void RadialMenuController::showAt(Point point) {
    if (isShown()) return;
    const LauncherActivity activity = activityProvider ? activityProvider() : LauncherActivity{};
    // Kept local until a screen is found, so the early returns below leave the members as they
    // were.
    std::vector<RadialItem> items;
    for (HotkeyAction action : HotkeyAction::allCases()) {
        if (!action.appearsInRadialMenu()) continue;
        const LauncherActionState state = LauncherCatalog::state(action, activity);
        items.push_back(RadialItem{action, state.title, action.symbolName(),
                                   shortcutProvider ? shortcutProvider(action) : QString(), state.isEnabled});
    }
    if (items.empty()) return;

    const std::vector<DisplayGeometry> displays = s_.displays.displays();
    // Points into the local `displays`, so it must not outlive this call; the capture callback
    // copies the id instead.
    const DisplayGeometry* screen = nullptr;
    for (const DisplayGeometry& d : displays) {
        if (d.frame.contains(point)) {
            screen = &d;
            break;
        }
    }
    // Outside every screen: the primary one, whose corner is the origin.
    for (const DisplayGeometry& d : displays) {
        if (screen) break;
        if (d.frame.origin.x == 0 && d.frame.origin.y == 0) screen = &d;
    }
    if (!screen && !displays.empty()) screen = &displays.front();
    if (!screen) return;

    items_ = std::move(items);
    screenFrame_ = screen->frame;
    radius_ = RadialGeometry::radius(screen->visibleFrame);
    // Relative to the screen's corner, y still up: a pointer at (2500, 400) on a screen with
    // origin (1920, 0) gives (580, 400).
    center_ = {point.x - screenFrame_.origin.x, point.y - screenFrame_.origin.y};

    const QRect geometry = s_.displays.screenSpace().toQtAligned(screenFrame_);
    const bool translucent = s_.windowSystem.compositorRunning();
    panel_ = new RadialMenuPanel(geometry, translucent);
    wheelView_ = new RadialMenuView(geometry.size(), items_, center_, radius_);
    panel_->setContentView(wheelView_);
    highlighted_.reset();
    // The centre came from the pointer, so this normally finds the dead zone. It also sets
    // lastPointer_, which the first poll compares with.
    updateHighlight();
    s_.input.setPointerMotionWanted(true);
    pollTask_.start(kPointerPollInterval, [this] { pollPointer(); });
    const int generation = ++generation_;
    qCDebug(Log::app, "Action wheel opening on display %u", screen->id);

    IScreenCaptureService* capture = s_.capture ? s_.capture() : nullptr;
    if (!translucent && capture) {
        // Shown once the screen is in, so nothing flashes black; our own
        // windows (pins, the notepad) stay in the picture, as on the screen.
        waitingForBackground_ = true;
        capture->captureDisplaysAsShown(
            this, [this, generation, id = screen->id](CaptureResult<std::vector<DisplaySnapshot>> result) {
                // The answer may come after its wheel has closed, when panel_ is null, or after a
                // newer one has opened, when the numbers differ.
                if (generation != generation_ || !panel_ || !waitingForBackground_) return;
                waitingForBackground_ = false;
                if (result)
                    for (const DisplaySnapshot& snapshot : result.value())
                        if (snapshot.display.id == id) wheelView_->setBackground(snapshot.image);
                // Also reached when the capture failed or lacks this display: the wheel then
                // appears without a background.
                present();
            });
        return;
    }
    present();
}

void RadialMenuController::present() {
    if (!panel_) return;
    // Set before the panel is shown, so it does not flash at full opacity ahead of the first fade
    // step. An opaque panel appears at once.
    if (panel_->isTranslucent()) panel_->setWindowOpacity(0);
    panel_->orderFront();
    const QPointF at = panel_->mapToGlobal(wheelView_->toWidget(center_));
    // The pixel the centre lies in.
    qCDebug(Log::app, "Action wheel shown at %d,%d", int(std::floor(at.x())), int(std::floor(at.y())));
    if (panel_->isTranslucent()) fadeStep(1);
}

// Each step books the next: step 1 sets 1/6 at once, later ones follow 0.02 s apart, and step 6
// reaches 1 and books nothing.
void RadialMenuController::fadeStep(int step) {
    if (!panel_) return;
    panel_->setWindowOpacity(double(step) / kFadeSteps);
    if (step < kFadeSteps) fadeTask_.start(kFadeDuration / kFadeSteps, [this, step] { fadeStep(step + 1); });
}

void RadialMenuController::pollPointer() {
    if (!panel_) return;
    const Point pointer = s_.pointer ? s_.pointer() : Point{};
    // A resting pointer costs one comparison per poll; the task then books itself again until
    // closeWheel() cancels it.
    if (pointer != lastPointer_) updateHighlight();
    pollTask_.start(kPointerPollInterval, [this] { pollPointer(); });
}

void RadialMenuController::updateHighlight() {
    if (!wheelView_ || items_.empty()) return;
    const Point pointer = s_.pointer ? s_.pointer() : Point{};
    lastPointer_ = pointer;
    const double dx = pointer.x - screenFrame_.origin.x - center_.x;
    const double dy = pointer.y - screenFrame_.origin.y - center_.y;
    const std::optional<int> selected = RadialGeometry::selection(dx, dy, radius_, int(items_.size()));
    // With a radius of 235 the dead zone ends at 129.25: a pointer 100 from the centre clears the
    // highlight, and letting go there runs nothing.
    if (!selected) {
        highlighted_.reset();
        wheelView_->setHighlighted(std::nullopt);
    } else if (selected != highlighted_) {
        highlighted_ = selected;
        wheelView_->setHighlighted(selected);
        qCDebug(Log::app, "Action wheel points at %s",
                qUtf8Printable(items_[std::size_t(*selected)].action.rawValue()));
    }
}

void RadialMenuController::finish() {
    // Copied out because closeWheel() empties items_ and highlighted_. The action runs after the
    // wheel is gone, so the owner's handler finds the controller idle.
    std::optional<RadialItem> chosen;
    if (highlighted_ && *highlighted_ >= 0 && *highlighted_ < int(items_.size()))
        chosen = items_[std::size_t(*highlighted_)];
    closeWheel();
    if (chosen && chosen->enabled && onAction) {
        qCDebug(Log::app, "Action wheel runs %s", qUtf8Printable(chosen->action.rawValue()));
        onAction(chosen->action);
    }
}

void RadialMenuController::closeWheel() {
    fadeTask_.cancel();
    pollTask_.cancel();
    waitingForBackground_ = false;
    if (panel_) {
        // The members are cleared before hide() and close(), so code those calls trigger already
        // sees isShown() as false.
        RadialMenuPanel* panel = panel_;
        panel_ = nullptr;
        wheelView_ = nullptr;
        panel->hide();
        panel->close();
        // This may run inside one of the panel's own events.
        panel->deleteLater();
        qCDebug(Log::app, "Action wheel closed");
    }
    s_.input.setPointerMotionWanted(false);
    items_.clear();
    highlighted_.reset();
}

}  // namespace tolva
