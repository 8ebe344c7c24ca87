#include "platform/x11/x11_key_down_monitor.h"

#include <cstdlib>

#include <QSocketNotifier>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

namespace tolva {
namespace {

constexpr std::uint32_t kMacKeyC = 8;

// What a keysym types, for the keysyms that stand for one character.
QString charactersOf(xcb_keysym_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return QString(QChar(char16_t(keysym)));
    if ((keysym & 0xff000000u) == 0x01000000u) {
        const char32_t code = keysym & 0x00ffffffu;
        return QString::fromUcs4(&code, 1);
    }
    return {};
}

}  // namespace

X11KeyDownMonitor::X11KeyDownMonitor(QObject* parent) : QObject(parent) {}

X11KeyDownMonitor::~X11KeyDownMonitor() {
    stop();
}

bool X11KeyDownMonitor::start(std::function<void(const KeyDown&)> handler) {
    stop();
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* version =
        xinput && xinput->present ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)
                                  : nullptr;
    const bool usable = version && version->major_version >= 2;
    std::free(version);
    if (!usable) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return false;
    }

    connection_ = c;
    root_ = screens.data->root;
    xinputOpcode_ = xinput->major_opcode;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(c, root_, 1, &selection.head);
    loadKeyboard();
    // Modifiers held since before the watch began: the raw events of their
    // presses came before it. Read once here, not from the server at every
    // key, so that another program's typing costs no round trip of ours.
    if (xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
        for (int k = 0; k < 256; ++k)
            if ((keys->keys[k / 8] & (1u << (k % 8))) && keyboard_.modifiersOf(xcb_keycode_t(k)))
                heldModifierKeys_.insert(xcb_keycode_t(k));
        std::free(keys);
    }

    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void X11KeyDownMonitor::stop() {
    notifier_.reset();
    handler_ = nullptr;
    heldModifierKeys_.clear();
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = nullptr;
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

void X11KeyDownMonitor::loadKeyboard() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    keyboard_ = X11KeyboardMap::load(connection_);
}

void X11KeyDownMonitor::readEvents() {
    while (connection_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) break;
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
            if (generic->extension == xinputOpcode_ && (press || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
                const auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
                const xcb_keycode_t keycode = static_cast<xcb_keycode_t>(raw->detail);
                std::free(event);
                if (!press) {
                    heldModifierKeys_.erase(keycode);
                    continue;
                }
                if (keyboard_.modifiersOf(keycode)) heldModifierKeys_.insert(keycode);
                keyPressed(keycode);
                continue;
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            loadKeyboard();
        }
        std::free(event);
    }
    if (connection_ && xcb_connection_has_error(connection_)) stop();
}

std::uint16_t X11KeyDownMonitor::heldModifiers() const {
    std::uint16_t mask = 0;
    for (xcb_keycode_t key : heldModifierKeys_) mask |= keyboard_.modifiersOf(key);
    return mask;
}

void X11KeyDownMonitor::keyPressed(xcb_keycode_t keycode) {
    if (!handler_ || !connection_) return;
    KeyDown key;
    key.isCPosition = keyboard_.keycode(kMacKeyC) == keycode;
    if (symbols_) key.characters = charactersOf(xcb_key_symbols_get_keysym(symbols_, keycode, 0));

    // Raw events carry no modifier state. The keys seen going down and not
    // yet up are what was held when this key went down, even when it is
    // read after they were let go.
    const std::uint16_t mask = heldModifiers();
    key.shift = mask & XCB_MOD_MASK_SHIFT;
    key.control = mask & XCB_MOD_MASK_CONTROL;
    key.alt = keyboard_.altMask() && (mask & keyboard_.altMask());
    key.super = keyboard_.superMask() && (mask & keyboard_.superMask());
    handler_(key);
}

}  // namespace tolva
