/*
 * Reports key presses made while Control is held by switching raw key events on and off as Control
 * goes down and up. start() registers with the shared modifier watch, whose callbacks then drive
 * the state: modifiersChanged() opens or closes the key watch, and eventArrived() filters what it
 * delivers. Both eventArrived() and openWatch() pass new keys to keyPressed(), with down_ between
 * them so that one press is not told twice. keyPressed() queues each KeyDown to this object's own
 * thread, where the handler runs.
 */
#include "platform/x11/x11_key_down_monitor.h"

#include <cstdlib>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
// The header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/x11/xcb_reply.h"

namespace tolva {
namespace {

constexpr std::uint32_t kMacKeyC = 8;

// What a keysym types, for the keysyms that stand for one character.
QString charactersOf(xcb_keysym_t keysym) {
    // Keysyms in these two Latin-1 ranges equal their character codes, so 0x63 is "c" as it
    // stands.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return QString(QChar(char16_t(keysym)));
    // A top byte of 0x01 marks a Unicode keysym with the code point in the low 24 bits: 0x010020ac
    // gives U+20AC.
    if ((keysym & 0xff000000u) == 0x01000000u) {
        const char32_t code = keysym & 0x00ffffffu;
        return QString::fromUcs4(&code, 1);
    }
    // Return (0xff0d), arrows and other keysyms outside these ranges give an empty string.
    return {};
}

}  // namespace

X11KeyDownMonitor::X11KeyDownMonitor(QObject* parent) : QObject(parent) {}

X11KeyDownMonitor::~X11KeyDownMonitor() {
    stop();
}

bool X11KeyDownMonitor::start(std::function<void(const KeyDown&)> handler) {
    stop();
    std::shared_ptr<X11ModifierWatch> watch = X11ModifierWatch::acquire();
    if (!watch) return false;
    xcb_connection_t* c = watch->connection();
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    auto version =
        xinput && xinput->present
            ? xcbOwn(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr))
            : xcbOwn<xcb_input_xi_query_version_reply_t>(nullptr);
    // No member has been set yet, so a failure up to here leaves the monitor stopped and
    // isRunning() false.
    if (!version || version->major_version < 2) return false;
    watch_ = std::move(watch);
    connection_ = c;
    root_ = watch_->root();
    xinputOpcode_ = xinput->major_opcode;
    ++generation_;
    handler_ = std::move(handler);
    watch_->add(this, [this] {
        loadKeyboard();
        // Control may already be held when the watch starts, and no change would announce that, so
        // the current state is asked for.
        auto state = xcbOwn(xcb_xkb_get_state_reply(
            connection_, xcb_xkb_get_state(connection_, XCB_XKB_ID_USE_CORE_KBD), nullptr));
        mods_ = state ? state->mods : 0;
        down_.clear();
        watching_ = false;
        if (mods_ & XCB_MOD_MASK_CONTROL) openWatch();
    });
    return true;
}

void X11KeyDownMonitor::stop() {
    ++generation_;
    handler_ = nullptr;
    if (!watch_) return;
    // The teardown still needs connection_ and the watch, so both are let go only after remove().
    watch_->remove(this, [this] {
        if (watching_) closeWatch();
        if (symbols_) xcb_key_symbols_free(symbols_);
        symbols_ = nullptr;
    });
    watch_.reset();
    connection_ = nullptr;
}

void X11KeyDownMonitor::loadKeyboard() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    keyboard_ = X11KeyboardMap::load(connection_);
}

void X11KeyDownMonitor::eventArrived(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        loadKeyboard();
        return;
    }
    if (type != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Other extensions use generic events too, hence the opcode check. Raw events sent before a
    // closeWatch() took effect can still arrive, and watching_ drops them.
    if (generic.extension != xinputOpcode_ || !watching_) return;
    const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
    const auto keycode = static_cast<xcb_keycode_t>(raw.detail);
    // A release lets the key count again; a press counts only if it is no auto-repeat and its
    // keycode was not yet in down_.
    if (generic.event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        down_.erase(keycode);
    } else if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS &&
               !(raw.flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) && down_.insert(keycode).second) {
        keyPressed(keycode);
    }
}

void X11KeyDownMonitor::modifiersChanged(const xcb_xkb_state_notify_event_t& state) {
    // Set before openWatch(), which may call keyPressed() at once and reads the modifiers from
    // here.
    mods_ = state.mods;
    const bool control = mods_ & XCB_MOD_MASK_CONTROL;
    if (control && !watching_) openWatch();
    if (!control && watching_) closeWatch();
}

void X11KeyDownMonitor::selectRawKeys(bool on) {
    // The request expects the mask words straight after their header; the 1 is the mask's length
    // in 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{
        {XCB_INPUT_DEVICE_ALL_MASTER, 1},
        on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE)
           : 0u};
    xcb_input_xi_select_events(connection_, root_, 1, &selection.head);
}

void X11KeyDownMonitor::openWatch() {
    watching_ = true;
    down_.clear();
    selectRawKeys(true);
    // Keys pressed since Control went down and before the watch took effect
    // sent no raw event; those still down show in the key map, read after
    // the selection so that none falls between the two.
    auto keys = xcbOwn(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    // The watch stays open without the key map; only keys that were already down go untold.
    if (!keys) return;
    for (int k = 8; k < 256; ++k) {
        const auto keycode = static_cast<xcb_keycode_t>(k);
        // One bit per keycode: 54 is bit 6 of byte 6. Modifiers are skipped, or the held Control
        // would itself be reported.
        if (!(keys->keys[k / 8] & (1u << (k % 8))) || keyboard_.modifiersOf(keycode)) continue;
        down_.insert(keycode);
        keyPressed(keycode);
    }
}

void X11KeyDownMonitor::closeWatch() {
    watching_ = false;
    down_.clear();
    selectRawKeys(false);
}

void X11KeyDownMonitor::keyPressed(xcb_keycode_t keycode) {
    if (keyboard_.modifiersOf(keycode)) return;
    KeyDown key;
    // Compares the physical key, whatever the layout types there; a map without that key gives
    // nullopt, which equals no keycode.
    key.isCPosition = keyboard_.keycode(kMacKeyC) == keycode;
    // Column 0 is the unshifted symbol, so Shift changes key.shift but not the characters.
    if (symbols_) key.characters = charactersOf(xcb_key_symbols_get_keysym(symbols_, keycode, 0));
    key.shift = mods_ & XCB_MOD_MASK_SHIFT;
    key.control = mods_ & XCB_MOD_MASK_CONTROL;
    key.alt = keyboard_.altMask() && (mods_ & keyboard_.altMask());
    key.super = keyboard_.superMask() && (mods_ & keyboard_.superMask());
    // Taken now and compared when the queued call runs. With this object as context, Qt also drops
    // the call if the object is destroyed first.
    const int generation = generation_.load();
    QMetaObject::invokeMethod(
        this,
        [this, key, generation] {
            if (generation == generation_ && handler_) handler_(key);
        },
        Qt::QueuedConnection);
}

}  // namespace tolva
