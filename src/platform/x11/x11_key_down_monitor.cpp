#include "platform/x11/x11_key_down_monitor.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cstdlib>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
// The header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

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
    std::uint32_t root = 0;
    xcb_connection_t* c = openX11Connection(nullptr, &root);
    if (!c) return false;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    auto version =
        xinput && xinput->present
            ? xcbOwn(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr))
            : xcbOwn<xcb_input_xi_query_version_reply_t>(nullptr);
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    auto xkbVersion = xkb && xkb->present
                          ? xcbOwn(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr))
                          : xcbOwn<xcb_xkb_use_extension_reply_t>(nullptr);
    if (!version || version->major_version < 2 || !xkbVersion || !xkbVersion->supported) {
        xcb_disconnect(c);
        return false;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    root_ = root;
    xinputOpcode_ = xinput->major_opcode;
    xkbFirstEvent_ = xkb->first_event;
    wakeFd_ = wake;

    // Only changes of the modifiers in effect: not the pointer's buttons,
    // groups or the rest of the keyboard's state.
    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_STATE;
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0,
                              &details);
    loadKeyboard();
    auto state = xcbOwn(xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    mods_ = state ? state->mods : 0;
    down_.clear();
    watching_ = false;

    ++generation_;
    handler_ = std::move(handler);
    quit_ = false;
    thread_ = std::thread([this] { run(); });
    // Told apart from the toolkit's threads when counting what wakes us.
    pthread_setname_np(thread_.native_handle(), "key watch");
    return true;
}

void X11KeyDownMonitor::stop() {
    ++generation_;
    handler_ = nullptr;
    if (thread_.joinable()) {
        quit_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = nullptr;
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

void X11KeyDownMonitor::run() {
    if (mods_ & XCB_MOD_MASK_CONTROL) openWatch();
    xcb_flush(connection_);
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!quit_) {
        readEvents();
        if (xcb_connection_has_error(connection_)) return;
        fds[0].revents = fds[1].revents = 0;
        ::poll(fds, 2, -1);
    }
}

void X11KeyDownMonitor::loadKeyboard() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    keyboard_ = X11KeyboardMap::load(connection_);
}

void X11KeyDownMonitor::readEvents() {
    while (!quit_) {
        auto event = xcbOwn(xcb_poll_for_event(connection_));
        if (!event) break;
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event.get());
            if (generic->extension != xinputOpcode_ || !watching_) continue;
            const auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event.get());
            const auto keycode = static_cast<xcb_keycode_t>(raw->detail);
            if (generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                down_.erase(keycode);
            } else if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS &&
                       !(raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) && down_.insert(keycode).second) {
                keyPressed(keycode);
            }
        } else if (type == xkbFirstEvent_) {
            const auto* any = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event.get());
            if (any->xkbType == XCB_XKB_STATE_NOTIFY) modifiersChanged(any->mods);
        } else if (type == XCB_MAPPING_NOTIFY) {
            loadKeyboard();
        }
    }
    xcb_flush(connection_);
}

void X11KeyDownMonitor::modifiersChanged(std::uint8_t mods) {
    mods_ = mods;
    const bool control = mods & XCB_MOD_MASK_CONTROL;
    if (control && !watching_) openWatch();
    if (!control && watching_) closeWatch();
}

void X11KeyDownMonitor::selectRawKeys(bool on) {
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
    if (!keys) return;
    for (int k = 8; k < 256; ++k) {
        const auto keycode = static_cast<xcb_keycode_t>(k);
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
    key.isCPosition = keyboard_.keycode(kMacKeyC) == keycode;
    if (symbols_) key.characters = charactersOf(xcb_key_symbols_get_keysym(symbols_, keycode, 0));
    key.shift = mods_ & XCB_MOD_MASK_SHIFT;
    key.control = mods_ & XCB_MOD_MASK_CONTROL;
    key.alt = keyboard_.altMask() && (mods_ & keyboard_.altMask());
    key.super = keyboard_.superMask() && (mods_ & keyboard_.superMask());
    const int generation = generation_.load();
    QMetaObject::invokeMethod(
        this,
        [this, key, generation] {
            if (generation == generation_ && handler_) handler_(key);
        },
        Qt::QueuedConnection);
}

}  // namespace tolva
