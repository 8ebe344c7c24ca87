#include "platform/x11/x11_global_input_monitor.h"

#include <cstdlib>

#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>
// The header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <QSocketNotifier>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {
namespace {

// X keysyms of the keys whose modifier bit means Alt or Super.
constexpr xcb_keysym_t kAltL = 0xffe9, kAltR = 0xffea, kMetaL = 0xffe7, kMetaR = 0xffe8;
constexpr xcb_keysym_t kSuperL = 0xffeb, kSuperR = 0xffec;

}  // namespace

X11GlobalInputMonitor::X11GlobalInputMonitor(QObject* parent) : QObject(parent) {}

X11GlobalInputMonitor::~X11GlobalInputMonitor() { stop(); }

bool X11GlobalInputMonitor::start(std::function<void(const Event&)> handler) {
    stop();
    std::uint32_t root = 0;
    xcb_connection_t* c = openX11Connection(nullptr, &root);
    if (!c) return false;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    auto version =
        xinput && xinput->present
            ? xcbOwn(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr))
            : xcbOwn<xcb_input_xi_query_version_reply_t>(nullptr);
    if (!version || version->major_version < 2) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    root_ = root;
    xinputOpcode_ = xinput->major_opcode;
    // The held modifiers from the keyboard extension (the toolkit's own
    // connection hears only locks and groups while no window of ours has
    // the keyboard). Followed before the key map is read, so that no change
    // falls between the two.
    stateFollowed_ = startFollowing();
    loadModifierMap();
    updateGateMask();
    down_.reset();
    if (auto keys = xcbOwn(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)))
        for (int k = 0; k < 256; ++k)
            if (keys->keys[k / 8] & (1u << (k % 8))) down_.set(std::size_t(k));
    xkbHeld_ = modifiersOfKeysDown();
    selectedOpen_ = false;
    heldAsked_.reset();
    select();
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void X11GlobalInputMonitor::stop() {
    notifier_.reset();
    handler_ = nullptr;
    stopFollowing();
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    heldAsked_.reset();
}

void X11GlobalInputMonitor::setPointerMotionWanted(bool wanted) {
    if (wanted == motionWanted_) return;
    motionWanted_ = wanted;
    if (connection_) select();
}

void X11GlobalInputMonitor::setActivityGate(ModifierSet gate) {
    gate_ = gate;
    updateGateMask();
    if (connection_) updateGate();
}

bool X11GlobalInputMonitor::gateOpen() const {
    // Without the keyboard extension the raw keys are what tells the
    // modifiers: they are needed all the time.
    return !stateFollowed_ || heldModifiers().contains(gate_);
}

void X11GlobalInputMonitor::updateGate() {
    if (gateOpen() == selectedOpen_) return;
    select();
    if (selectedOpen_) reportHeldAtOpening();
}

void X11GlobalInputMonitor::reportHeldAtOpening() {
    // Asked after the selection: a key or button that went down before it
    // took effect sent no raw event, and shows here instead. Not waited for:
    // the opening comes from a modifier press, and the key that follows it
    // (perhaps a shortcut of ours, queued behind) must not wait for the
    // server's answer.
    if (heldAsked_) {
        xcb_discard_reply(connection_, heldAsked_->keys);
        xcb_discard_reply(connection_, heldAsked_->pointer);
    }
    heldAsked_ =
        HeldQuestion{xcb_query_keymap(connection_).sequence, xcb_query_pointer(connection_, root_).sequence};
    xcb_flush(connection_);
}

bool X11GlobalInputMonitor::takeHeldAtOpening() {
    if (!heldAsked_) return true;
    void* pointerReply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // The pointer was asked last: its answer there means both came.
    if (!xcb_poll_for_reply(connection_, heldAsked_->pointer, &pointerReply, &error)) return false;
    std::free(error);
    auto pointer = xcbOwn(static_cast<xcb_query_pointer_reply_t*>(pointerReply));
    void* keysReply = nullptr;
    xcb_poll_for_reply(connection_, heldAsked_->keys, &keysReply, nullptr);
    auto keys = xcbOwn(static_cast<xcb_query_keymap_reply_t*>(keysReply));
    heldAsked_.reset();
    if (!selectedOpen_) return true;
    down_.reset();
    bool key = false;
    if (keys) {
        for (int k = 0; k < 256; ++k) {
            if (!(keys->keys[k / 8] & (1u << (k % 8)))) continue;
            down_.set(std::size_t(k));
            key = key || modifierBits_[std::size_t(k)] == 0;
        }
    }
    constexpr std::uint16_t kButtons =
        XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    if (key) deliver(EventKind::keyDown);
    if (pointer && (pointer->mask & kButtons)) deliver(EventKind::buttonDown);
    return true;
}

bool X11GlobalInputMonitor::startFollowing() {
    watch_ = X11ModifierWatch::acquire();
    if (!watch_) return false;
    ++generation_;
    watch_->add(this, [this] { watchedBase_ = -1; });
    return true;
}

void X11GlobalInputMonitor::stopFollowing() {
    ++generation_;
    if (watch_) watch_->remove(this);
    watch_.reset();
    stateFollowed_ = false;
}

void X11GlobalInputMonitor::modifiersChanged(const xcb_xkb_state_notify_event_t& state) {
    // The GUI thread hears of a change only when it touches the gate's
    // modifiers (every change when there is no gate), so Shift pressed in
    // another program wakes no more than the watch's thread.
    const std::uint8_t mods = state.baseMods;
    if (mods == watchedBase_) return;
    // The first report after the start may end a modifier held since.
    const std::uint8_t before = watchedBase_ < 0 ? 0xff : std::uint8_t(watchedBase_);
    const bool touchesGate = gateEmpty_ || ((mods | before) & gateMask_) != 0;
    watchedBase_ = mods;
    if (!touchesGate) return;
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, mods, generation] {
            if (generation == generation_) baseModifiersChanged(mods);
        },
        Qt::QueuedConnection);
}

void X11GlobalInputMonitor::updateGateMask() {
    std::uint8_t mask = 0;
    if (gate_.contains(ModifierSet::shift)) mask |= XCB_MOD_MASK_SHIFT;
    if (gate_.contains(ModifierSet::control)) mask |= XCB_MOD_MASK_CONTROL;
    if (gate_.contains(ModifierSet::option)) mask |= altMask_;
    if (gate_.contains(ModifierSet::command)) mask |= superMask_;
    gateMask_ = mask;
    gateEmpty_ = gate_.isEmpty();
}

void X11GlobalInputMonitor::baseModifiersChanged(std::uint8_t mods) {
    ModifierSet held;
    if (mods & XCB_MOD_MASK_SHIFT) held.insert(ModifierSet::shift);
    if (mods & XCB_MOD_MASK_CONTROL) held.insert(ModifierSet::control);
    if (mods & altMask_) held.insert(ModifierSet::option);
    if (mods & superMask_) held.insert(ModifierSet::command);
    if (held == xkbHeld_) return;
    xkbHeld_ = held;
    // The change first: a key found down as the gate opens came after it.
    deliver(EventKind::modifiersChanged);
    updateGate();
}

void X11GlobalInputMonitor::select() {
    selectedOpen_ = gateOpen();
    std::uint32_t mask = selectedOpen_ ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                                       XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                                                       XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)
                                       : 0u;
    if (motionWanted_) mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(connection_, root_, 1, &selection.head);
    xcb_flush(connection_);
}

void X11GlobalInputMonitor::loadModifierMap() {
    modifierBits_.fill(0);
    altMask_ = superMask_ = 0;
    auto map =
        xcbOwn(xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!map) return;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int m = 0; m < 8; ++m) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[m * perModifier + i];
            if (code == 0) continue;
            modifierBits_[code] |= std::uint8_t(1u << m);
            if (m < 3 || !symbols) continue;  // Shift, Lock and Control are fixed
            for (int col = 0; col < 4; ++col) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, col);
                if (sym == kAltL || sym == kAltR || sym == kMetaL || sym == kMetaR)
                    altMask_ |= std::uint8_t(1u << m);
                if (sym == kSuperL || sym == kSuperR) superMask_ |= std::uint8_t(1u << m);
            }
        }
    }
    // Where Alt and Meta share a key, Meta's bit must not read as Super.
    superMask_ &= std::uint8_t(~altMask_);
    if (symbols) xcb_key_symbols_free(symbols);
}

ModifierSet X11GlobalInputMonitor::heldModifiers() const {
    return stateFollowed_ ? xkbHeld_ : modifiersOfKeysDown();
}

ModifierSet X11GlobalInputMonitor::modifiersOfKeysDown() const {
    std::uint8_t mask = 0;
    for (std::size_t k = 0; k < 256; ++k)
        if (down_.test(k)) mask |= modifierBits_[k];
    ModifierSet held;
    if (mask & XCB_MOD_MASK_SHIFT) held.insert(ModifierSet::shift);
    if (mask & XCB_MOD_MASK_CONTROL) held.insert(ModifierSet::control);
    if (mask & altMask_) held.insert(ModifierSet::option);
    if (mask & superMask_) held.insert(ModifierSet::command);
    return held;
}

void X11GlobalInputMonitor::deliver(EventKind kind) {
    if (handler_) handler_(Event{kind, heldModifiers()});
}

void X11GlobalInputMonitor::keyChanged(xcb_keycode_t keycode, bool down, bool repeat) {
    const bool wasDown = down_.test(keycode);
    if (down && (repeat || wasDown)) return;
    if (!down && !wasDown) return;
    down_.set(keycode, down);
    if (modifierBits_[keycode] != 0) {
        // With the keyboard extension its state events tell, in their order.
        if (!stateFollowed_) deliver(EventKind::modifiersChanged);
    } else if (down) {
        deliver(EventKind::keyDown);
    }
}

void X11GlobalInputMonitor::readEvents() {
    // Moves come in bursts: one report per batch is enough, since the
    // pointer's place is read when it is handled.
    bool moved = false;
    while (connection_) {
        auto event = xcbOwn(xcb_poll_for_event(connection_));
        if (!event) break;
        // The key map at the opening describes the keys before this event:
        // taken in its place in the stream.
        if (heldAsked_ && event->full_sequence >= heldAsked_->pointer) takeHeldAtOpening();
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            loadModifierMap();
            updateGateMask();
            continue;
        }
        if (type != XCB_GE_GENERIC) continue;
        const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != xinputOpcode_) continue;
        switch (generic->event_type) {
            case XCB_INPUT_RAW_KEY_PRESS:
            case XCB_INPUT_RAW_KEY_RELEASE: {
                const auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event.get());
                const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
                keyChanged(xcb_keycode_t(raw->detail), press,
                           (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0);
                break;
            }
            case XCB_INPUT_RAW_BUTTON_PRESS: {
                const auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event.get());
                // Buttons 4 to 7 are the wheel's steps, up, down, left, right.
                const bool wheel = raw->detail >= 4 && raw->detail <= 7;
                deliver(wheel ? EventKind::scroll : EventKind::buttonDown);
                break;
            }
            case XCB_INPUT_RAW_MOTION:
                moved = motionWanted_;
                break;
            default:
                break;
        }
    }
    if (connection_) takeHeldAtOpening();
    if (moved && connection_) deliver(EventKind::pointerMoved);
    if (connection_ && xcb_connection_has_error(connection_)) stop();
}

}  // namespace tolva
