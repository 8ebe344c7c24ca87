/*
 * Answers what is held on the keyboard by asking the X server at each call, and can keep a held
 * key from the windows for a while. Queries go through connection(), which loads the key mapping
 * when it opens the connection. swallowUntilReleased() starts a timer whose ticks poll the key
 * there but grab the keyboard on the program's own connection, until endSwallow() drops the grab.
 */
#include "platform/x11/x11_keyboard_state.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>
#include <QLoggingCategory>
#include <QTimer>

namespace tolva {

X11KeyboardState::X11KeyboardState(const char* display) : lazy_(display) {}

X11KeyboardState::~X11KeyboardState() { endSwallow(); }

xcb_connection_t* X11KeyboardState::connection() {
    // Asked before get(), which opens the connection; afterwards there would be no telling that
    // the map still has to be loaded.
    const bool opening = !lazy_.isOpen();
    xcb_connection_t* c = lazy_.get();
    if (c && opening) map_ = X11KeyboardMap::load(c);
    return c;
}

namespace {

Q_LOGGING_CATEGORY(lcKeys, "com.brellin.tarnwick.hotkeys", QtInfoMsg)

// The key map is read this often while a key is swallowed; a key held
// longer than the bound is given back to the windows.
constexpr int kSwallowPollMs = 20;
constexpr int kSwallowLimitMs = 30000;

}  // namespace

void X11KeyboardState::swallowUntilReleased(std::uint32_t keyCode) {
    // An unknown state (nullopt) differs from true as well, so it starts nothing.
    if (isKeyDown(keyCode) != true || !programX11Connection()) return;
    swallowedKey_ = keyCode;
    swallowTicks_ = 0;
    if (!swallowTimer_) {
        swallowTimer_ = std::make_unique<QTimer>();
        swallowTimer_->setInterval(kSwallowPollMs);
        QObject::connect(swallowTimer_.get(), &QTimer::timeout, [this] { swallowTick(); });
    }
    // The first try is made at once instead of one interval later, when the key could already have
    // repeated into a window.
    swallowTick();
    if (swallowedKey_ != 0) swallowTimer_->start();
}

void X11KeyboardState::swallowTick() {
    // 1500 ticks of 20 ms make the 30000 ms bound, so tick 1501 gives up. A failed key query ends
    // it too.
    if (isKeyDown(swallowedKey_) != true || ++swallowTicks_ * kSwallowPollMs > kSwallowLimitMs) {
        endSwallow();
        return;
    }
    if (swallowGrabbed_) return;
    xcb_connection_t* c = programX11Connection();
    if (!c) return endSwallow();
    // With owner events off, the grab sends key events to this root and not to the focused window;
    // the async modes keep input from freezing.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Another client may still hold the keyboard; then the next tick tries
    // again.
    auto reply = xcbOwn(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    // A missing reply counts as a failed grab, to be tried again.
    swallowGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    if (swallowGrabbed_) qCDebug(lcKeys, "Keeping a held key from the focused window until it is released");
}

void X11KeyboardState::endSwallow() {
    if (swallowTimer_) swallowTimer_->stop();
    swallowedKey_ = 0;
    if (!swallowGrabbed_) return;
    swallowGrabbed_ = false;
    if (xcb_connection_t* c = programX11Connection()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        // xcb only buffers the ungrab; unflushed, it could leave the keyboard held.
        xcb_flush(c);
    }
    qCDebug(lcKeys, "Held key released");
}

std::optional<bool> X11KeyboardState::isKeyDown(std::uint32_t keyCode) {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    const std::optional<xcb_keycode_t> code = map_.keycode(keyCode);
    if (!code) return std::nullopt;
    auto keys = xcbOwn(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keys) return std::nullopt;
    // The map has one bit per keycode: 38 is bit 6 of byte 4.
    return (keys->keys[*code / 8] & (1u << (*code % 8))) != 0;
}

ModifierSet X11KeyboardState::heldModifiers() {
    xcb_connection_t* c = connection();
    if (!c) return {};
    auto pointer = xcbOwn(xcb_query_pointer_reply(c, xcb_query_pointer(c, lazy_.root()), nullptr));
    if (!pointer) return {};
    const std::uint16_t mask = pointer->mask;
    ModifierSet held;
    if (mask & XCB_MOD_MASK_CONTROL) held = held | ModifierSet::control;
    if (mask & XCB_MOD_MASK_SHIFT) held = held | ModifierSet::shift;
    // A mask of 0 means no Alt key was found, and option is then not reported.
    if (map_.altMask() && (mask & map_.altMask())) held = held | ModifierSet::option;
    if (map_.superMask() && (mask & map_.superMask())) held = held | ModifierSet::command;
    return held;
}

std::optional<std::uint32_t> X11KeyboardState::keyCodeOfScanCode(std::uint32_t scanCode) {
    // Checked before the cast, which would turn 294 into 38. connection() is called here so that
    // map_ is loaded.
    if (scanCode > 255 || !connection()) return std::nullopt;
    return map_.macKeyCode(xcb_keycode_t(scanCode));
}

}  // namespace tolva
