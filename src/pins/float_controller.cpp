/*
 * Keeps the open pins in the order they were presented and routes their creation, closing, focus
 * and recovery through that list. Pins report back by pointer, and the pointer is looked up in the
 * list before the pin is used. Work that waits for an answer or for the next event-loop turn
 * carries serial numbers and a weak reference to alive_ instead of pins, since both the pins and
 * the controller may be gone when it runs. Changes end in notify, which lets the delegate read the
 * new state.
 */
#include "pins/float_controller.h"

#include <algorithm>

#include "common/floating_snip_panel.h"
#include "pins/annotated_pin_recovery.h"
#include "platform/display_list.h"
#include "platform/scheduler.h"
#include "pins/floating_pin.h"
#include "pins/i_pin_sheets.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

const char* const kFinishDialogFirst = "Finish the open dialog first";
constexpr double kRefusalToastSeconds = 2.2;

std::unique_ptr<IFloatingPin> makeFloatingPin(const PinSetup& setup, PinServices& services, IPinRegistry& registry) {
    return std::make_unique<FloatingPin>(setup, services, registry);
}

}  // namespace

FloatController::FloatController(PinServices services, PinFactory makePin, QObject* parent)
    : QObject(parent), services_(services), makePin_(makePin ? std::move(makePin) : PinFactory(makeFloatingPin)) {
    if (services_.displays)
        connect(services_.displays, &IDisplayList::changed, this, &FloatController::screenParametersDidChange);
}

// alive_ turns false before anything else goes, so a callback that runs from here on gives up.
FloatController::~FloatController() {
    *alive_ = false;
    focused_ = mostRecent_ = nullptr;
    // The pins go without telling anyone: the delegate may be gone already.
    std::vector<Entry> pins = std::move(pins_);
    // The list was moved out first, so a report made by a pin during its destruction finds pins_
    // empty and is dropped.
    pins.clear();
    closed_.clear();
}

std::vector<IPinState*> FloatController::pins() const {
    std::vector<IPinState*> out;
    out.reserve(pins_.size());
    for (const Entry& e : pins_) out.push_back(e.pin.get());
    return out;
}

// Returns a copy of the list, which callers can walk while a call on a pin changes pins_. The pins
// stay owned by the controller, and a closed one is freed on the next turn.
std::vector<IFloatingPin*> FloatController::floatingPins() const {
    std::vector<IFloatingPin*> out;
    out.reserve(pins_.size());
    for (const Entry& e : pins_) out.push_back(e.pin.get());
    return out;
}

void FloatController::notify() {
    if (delegate_) delegate_->floatControllerDidChangePins(*this);
}

bool FloatController::isListed(const IFloatingPin* pin) const { return serialOf(pin).has_value(); }

// Compares addresses only and never reads through the pointer, so null or an unlisted pin simply
// gives nullopt.
std::optional<std::uint64_t> FloatController::serialOf(const IFloatingPin* pin) const {
    if (!pin) return std::nullopt;
    for (const Entry& e : pins_)
        if (e.pin.get() == pin) return e.serial;
    return std::nullopt;
}

// A serial is handed out once. Kept across a dialog, it cannot match a newer pin that was
// allocated at the address of a freed one.
IFloatingPin* FloatController::listedPin(std::uint64_t serial) const {
    for (const Entry& e : pins_)
        if (e.serial == serial) return e.pin.get();
    return nullptr;
}

// The IPinState part may lie at another address inside the pin, so each entry is converted to that
// base before the comparison.
IFloatingPin* FloatController::asListed(IPinState* pin) const {
    for (const Entry& e : pins_)
        if (static_cast<IPinState*>(e.pin.get()) == pin) return e.pin.get();
    return nullptr;
}

bool FloatController::confirmationIsOn() const {
    return services_.settings.settings().floating.confirmBeforeDiscardingAnnotations;
}

void FloatController::present(const QImage& image, const Rect& selection, const DisplayGeometry& display,
                              const LivePinSource* liveSource) {
    if (image.width() < 1 || image.height() < 1) {
        qCCritical(Log::pins, "Refusing to present a pin with an empty image.");
        return;
    }
    PinSetup setup;
    setup.image = image;
    setup.selection = selection;
    setup.display = display;
    for (const Entry& e : pins_) setup.existingFrames.push_back(e.pin->frame());
    // A pin in the top-right corner steps aside from the tray icon as from
    // another pin.
    if (services_.settings.settings().floating.placeInTopRight && reservedAreas) {
        for (const Rect& area : reservedAreas()) setup.existingFrames.push_back(area);
    }
    if (liveSource) {
        setup.liveSource = *liveSource;
        setup.capture = services_.capture;
    }
    setup.liveInterval = services_.settings.settings().capture.resolvedLivePinRefreshSeconds();

    // The pin is built before it is listed. Reports from its constructor therefore fail isListed,
    // and the single notify below announces it complete. A factory that returns null leaves the
    // registry unchanged.
    std::unique_ptr<IFloatingPin> pin = makePin_(setup, services_, *this);
    if (!pin) return;
    mostRecent_ = pin.get();
    pins_.push_back({std::move(pin), nextSerial_++});
    notify();
}

// The focused pin counts only while its window is active. Otherwise the pin last focused or
// presented is used, so a command given while another program is in front still finds its target;
// null means that no pin is open.
IFloatingPin* FloatController::focusedFloatingPin() const {
    if (focused_ && isListed(focused_) && focused_->isKeyWindow()) return focused_;
    if (mostRecent_ && isListed(mostRecent_)) return mostRecent_;
    return pins_.empty() ? nullptr : pins_.back().pin.get();
}

void FloatController::pinDidFocus(IFloatingPin* pin) {
    if (!isListed(pin)) return;
    focused_ = mostRecent_ = pin;
    notify();
}

void FloatController::pinDidClose(IFloatingPin* pin) {
    if (!isListed(pin)) return;
    if (focused_ == pin) focused_ = nullptr;
    for (auto it = pins_.begin(); it != pins_.end();) {
        if (it->pin.get() == pin) {
            closed_.push_back(std::move(it->pin));
            it = pins_.erase(it);
        } else {
            ++it;
        }
    }
    if (mostRecent_ == pin) {
        mostRecent_ = nullptr;
        // The newest remaining pin takes over. The comparison is strict, so of pins presented at
        // 1, 5 and 5 the first of the two later ones wins.
        for (const Entry& e : pins_)
            if (!mostRecent_ || e.pin->presentedAt() > mostRecent_->presentedAt()) mostRecent_ = e.pin.get();
    }
    std::weak_ptr<bool> alive = alive_;
    // Each closing schedules its own task. After two pins close in one turn, the first task frees
    // both and the second finds closed_ empty, yet each calls lastPinFreed if no pin remains.
    services_.scheduler.schedule(0, [this, alive] {
        if (auto a = alive.lock(); !a || !*a) return;
        closed_.clear();
        if (pins_.empty() && services_.lastPinFreed) services_.lastPinFreed();
    });
    notify();
}

void FloatController::pinStateDidChange(IFloatingPin* pin) {
    if (isListed(pin)) notify();
}

void FloatController::pinWindowDestroyed(IFloatingPin* pin, std::unique_ptr<X11WindowDestroyWatch> watch) {
    // The watch is stored before the pin is checked, so it is kept even when the pin has already
    // closed.
    if (watch) lostWindows_.push_back(std::move(watch));
    if (!isListed(pin) || pin->isClosed()) return;
    // Nobody asked to discard the ink: where closing would have asked,
    // it goes to the recovery folder, as when the program ends unasked.
    pin->commitTextEditing();
    int saved = 0;
    // This has to come before close, because a closed pin reports no unsaved annotations.
    if (pin->hasUnsavedAnnotations() && confirmationIsOn() && services_.recovery)
        saved = services_.recovery->save({pin->recoveryItem()});
    pin->close();
    // Told after the close, when the pin has left the list, and only if something was stored.
    if (saved > 0 && annotationsRecovered) annotationsRecovered(saved);
}

void FloatController::requestClose(IPinState* pin) { requestClose(asListed(pin)); }

void FloatController::requestClose(IFloatingPin* pin) {
    const std::optional<std::uint64_t> serial = serialOf(pin);
    if (!serial) return;
    // Words still in an open text editor become part of the document here; otherwise the check
    // below would not count them.
    pin->commitTextEditing();
    pin->updateToolbarDocumentState();
    if (!pin->isClosed() && pin->hasUnsavedAnnotations() && confirmationIsOn()) {
        std::weak_ptr<bool> alive = alive_;
        confirmDiscard(1, pin, [this, alive, serial = *serial] {
            if (auto a = alive.lock(); !a || !*a) return;
            // The pin may have closed in another way while the question was up, in which case the
            // serial finds nothing.
            if (IFloatingPin* still = listedPin(serial)) still->close();
        });
        return;
    }
    pin->close();
}

void FloatController::closeAll() {
    if (pins_.empty()) return;
    std::vector<std::uint64_t> snapshot;
    // The snapshot limits the closing to the pins open now: one presented while the question is up
    // stays.
    for (const Entry& e : pins_) snapshot.push_back(e.serial);

    int unsaved = 0;
    for (std::uint64_t serial : snapshot) {
        IFloatingPin* pin = listedPin(serial);
        if (!pin) continue;
        pin->commitTextEditing();
        pin->updateToolbarDocumentState();
        if (!pin->isClosed() && pin->hasUnsavedAnnotations()) ++unsaved;
    }

    auto closeSnapshot = [this, snapshot] {
        for (std::uint64_t serial : snapshot)
            if (IFloatingPin* pin = listedPin(serial)) pin->close();
    };
    // One question covers the whole snapshot. With three pins, two of them annotated, the text
    // speaks of 2 pins, Discard closes all three, and any other answer leaves all three open.
    if (unsaved > 0 && confirmationIsOn()) {
        IFloatingPin* anchor = focusedFloatingPin();
        if (!anchor) anchor = listedPin(snapshot.back());
        std::weak_ptr<bool> alive = alive_;
        confirmDiscard(unsaved, anchor, [alive, closeSnapshot] {
            if (auto a = alive.lock(); a && *a) closeSnapshot();
        });
        return;
    }
    closeSnapshot();
}

QString FloatController::discardInformativeText(int count) {
    if (count == 1)
        return QStringLiteral("This pin has annotations that have not been saved. Closing it will discard them.");
    return QString::number(count) +
           QStringLiteral(" pins have annotations that have not been saved. Closing them will discard those "
                          "annotations.");
}

void FloatController::confirmDiscard(int count, IFloatingPin* anchor, std::function<void()> completion) {
    // Only one question is up at a time. A request made meanwhile is dropped, and its completion
    // never runs.
    if (isConfirmingClose_ || !anchor) return;
    FloatingSnipPanel* panel = anchor->panel();
    if (services_.sheets.hasSheet(panel)) {
        services_.hud.show(QString::fromLatin1(kFinishDialogFirst), kRefusalToastSeconds, HUD::kDefaultFadeDuration);
        return;
    }
    isConfirmingClose_ = true;

    const Alert alert = Alert::destructiveQuestion(QStringLiteral("Discard unsaved annotations?"),
                                                   discardInformativeText(count), QStringLiteral("Discard"));

    // Noted before the pin comes forward, or the pin itself would be remembered as the holder.
    const FocusHolder previous = services_.focus.rememberHolder();
    if (!anchor->isKeyWindow()) anchor->bringForward();
    QPointer<FloatingSnipPanel> anchorPanel = panel;
    const bool wasIgnoringMouse = panel && panel->isClickThrough();
    // Only the panel is switched. The pin's own clickThroughLocked keeps its value, so the answer
    // can tell which state to go back to.
    if (wasIgnoringMouse) panel->setClickThrough(false);

    std::weak_ptr<bool> alive = alive_;
    // Captured apart from this, so the focus is given back even when the controller has gone; the
    // restorer has to outlive the sheet.
    FocusRestorer& focus = services_.focus;
    services_.sheets.present(
        panel, alert, alert.defaultButton,
        [this, alive, anchorPanel, wasIgnoringMouse, previous, &focus, completion = std::move(completion)](int response) {
            const bool registryAlive = [&] {
                auto a = alive.lock();
                return a && *a;
            }();
            if (registryAlive) isConfirmingClose_ = false;
            if (wasIgnoringMouse && anchorPanel && anchorPanel->isVisible()) {
                // A pin still listed decides with its present lock, which may have been toggled
                // during the question. Without one, the panel returns to its earlier state.
                bool ignore = true;
                if (registryAlive) {
                    for (const Entry& e : pins_)
                        if (e.pin->panel() == anchorPanel.data()) ignore = e.pin->clickThroughLocked();
                }
                anchorPanel->setClickThrough(ignore);
            }
            // The completion runs first, so the focus goes back after the windows have closed and
            // not before.
            if (response == Alert::kFirstButton && completion) completion();
            focus.giveBack(previous);
        });
}

void FloatController::toggleClickThroughForFocused() {
    IFloatingPin* pin = focusedFloatingPin();
    if (!pin) return;
    pin->setClickThrough(!pin->clickThroughLocked());
    notify();
}

void FloatController::toggleAnnotationForFocused() {
    IFloatingPin* pin = focusedFloatingPin();
    if (!pin) return;
    // Drawing needs the mouse, so a locked pin is unlocked first.
    if (pin->clickThroughLocked()) pin->setClickThrough(false);
    const bool on = !pin->isAnnotating();
    // Switching on also brings the pin forward; switching off leaves the focus where it is.
    pin->setAnnotationMode(on, on);
    notify();
}

void FloatController::makeAllInteractive() {
    bool changed = false;
    for (IFloatingPin* pin : floatingPins()) {
        if (!pin->clickThroughLocked()) continue;
        pin->setClickThrough(false);
        changed = true;
    }
    if (changed) notify();
}

void FloatController::gatherPins() {
    for (IFloatingPin* pin : floatingPins()) pin->moveFullyOnscreen();
    notify();
}

std::vector<ComparisonItem> FloatController::comparisonItems() const {
    std::vector<IFloatingPin*> byAge = floatingPins();
    // Newest first: of pins presented at 1, 2 and 3, the third becomes the left picture and the
    // second the right one. Equal times keep the list order.
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](IFloatingPin* a, IFloatingPin* b) { return a->presentedAt() > b->presentedAt(); });
    if (byAge.size() > 2) byAge.resize(2);
    std::vector<ComparisonItem> items;
    for (IFloatingPin* pin : byAge) {
        std::optional<QImage> image = pin->flattenedImage();
        // A pin without a picture is skipped and no older pin takes its place, so fewer than two
        // items can result.
        if (!image) continue;
        items.push_back({std::move(*image), pin->isLive() ? QStringLiteral("Live pin") : QStringLiteral("Pinned snip")});
    }
    return items;
}

void FloatController::screenParametersDidChange() {
    for (IFloatingPin* pin : floatingPins()) pin->rescueIfOffscreen();
}

bool FloatController::hasUnsavedAnnotations() const {
    return std::any_of(pins_.begin(), pins_.end(),
                       [](const Entry& e) { return !e.pin->isClosed() && e.pin->hasUnsavedAnnotations(); });
}

bool FloatController::hasAnnotatingPin() const {
    return std::any_of(pins_.begin(), pins_.end(), [](const Entry& e) { return e.pin->isAnnotating(); });
}

int FloatController::saveAnnotatedPinsForUpdate() {
    std::vector<IFloatingPin*> selected;
    for (IFloatingPin* pin : floatingPins())
        if (!pin->isClosed() && pin->hasUnsavedAnnotations()) selected.push_back(pin);
    if (selected.empty() || !services_.recovery) return 0;
    std::vector<RecoveryItem> items;
    for (IFloatingPin* pin : selected) {
        pin->commitTextEditing();
        pin->updateToolbarDocumentState();
        items.push_back(pin->recoveryItem());
    }
    // The pins stay open, and the setting for asking before a discard plays no part here.
    return services_.recovery->save(items);
}

}  // namespace tolva
