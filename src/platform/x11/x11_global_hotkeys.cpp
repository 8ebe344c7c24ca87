#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <xcb/xinput.h>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

namespace tolva {
namespace {

Q_LOGGING_CATEGORY(lcHotkeys, "com.brellin.tarnwick.hotkeys", QtInfoMsg)

// XKB event types (xcb/xkb.h does not compile as C++).
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;

// How long keys typed after a shortcut that takes the keyboard wait for the
// window that takes it; then they go on to whoever has the keyboard.
constexpr int kHeldKeysMilliseconds = 3000;

}  // namespace

X11GlobalHotkeys::X11GlobalHotkeys(QObject* parent) : X11GlobalHotkeys(programX11Connection(), parent) {}

X11GlobalHotkeys::X11GlobalHotkeys(xcb_connection_t* connection, QObject* parent) : QObject(parent) {
    if (!connection || xcb_connection_has_error(connection)) return;
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Qt has asked the server for XInput on this connection already.
    if (const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection_, &xcb_input_id);
        xinput && xinput->present)
        xinputOpcode_ = xinput->major_opcode;
}

void X11GlobalHotkeys::prepare() {
    if (prepared_ || !connection_) return;
    prepared_ = true;
    keyboard_ = X11KeyboardMap::load(connection_);
    static constexpr char kXkb[] = "XKEYBOARD";
    if (auto* xkb = xcb_query_extension_reply(
            connection_, xcb_query_extension(connection_, sizeof(kXkb) - 1, kXkb), nullptr)) {
        if (xkb->present) xkbFirstEvent_ = xkb->first_event;
        std::free(xkb);
    }
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
    uninstall();
    if (connection_) {
        for (const Grab& g : grabs_) ungrab(g);
        xcb_flush(connection_);
    }
}

int X11GlobalHotkeys::install(std::function<void(std::uint32_t)> onPress) {
    if (!connection_) return HotkeyStatus::noDisplay;
    onPress_ = std::move(onPress);
    if (!filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    return HotkeyStatus::ok;
}

void X11GlobalHotkeys::selectRawReleases(bool on) {
    // A shortcut's release can go to a window that is not ours (our keyboard
    // grab ended while the key was down); only the raw events see every
    // release, grabs or not, and they come in order with the key events.
    // They are asked for only while a shortcut is held: the rest of the time
    // every key another program gets would wake us for nothing.
    if (!xinputOpcode_ || on == releasesSelected_) return;
    releasesSelected_ = on;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0u};
    xcb_input_xi_select_events(connection_, root_, 1, &selection.head);
    xcb_flush(connection_);
}

void X11GlobalHotkeys::uninstall() {
    if (filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        held_.clear();
        selectRawReleases(false);
    }
    filterInstalled_ = false;
    onPress_ = nullptr;
}

std::vector<std::uint16_t> X11GlobalHotkeys::lockVariants(std::uint16_t modifiers) const {
    std::vector<std::uint16_t> masks;
    const std::uint16_t numLock = keyboard_.numLockMask();
    for (std::uint16_t locks : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                std::uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
        const auto mask = static_cast<std::uint16_t>(modifiers | locks);
        if (std::find(masks.begin(), masks.end(), mask) == masks.end()) masks.push_back(mask);
    }
    return masks;
}

std::vector<int> X11GlobalHotkeys::registerHotKeys(const std::vector<Request>& requests) {
    if (!connection_) return std::vector<int>(requests.size(), HotkeyStatus::noDisplay);
    prepare();
    return grab(requests);
}

std::vector<int> X11GlobalHotkeys::grab(const std::vector<Request>& requests) {
    std::vector<int> statuses(requests.size(), HotkeyStatus::ok);
    struct Pending {
        std::size_t index;
        Grab grab;
        std::vector<xcb_void_cookie_t> cookies;
    };
    std::vector<Pending> pending;

    const auto alreadyOurs = [&](xcb_keycode_t kc, std::uint16_t mods) {
        const auto same = [&](const Grab& g) { return g.keycode == kc && g.modifiers == mods; };
        return std::any_of(grabs_.begin(), grabs_.end(), same) ||
               std::any_of(pending.begin(), pending.end(), [&](const Pending& p) { return same(p.grab); });
    };

    // Send every grab first…
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        const auto keycode = keyboard_.keycode(r.combo.keyCode);
        if (!keycode) {
            statuses[i] = HotkeyStatus::noSuchKey;
            continue;
        }
        X11KeyboardMap::MaskError maskError;
        const auto mods = keyboard_.modifierMask(r.combo.modifiers, &maskError);
        if (!mods) {
            statuses[i] = maskError == X11KeyboardMap::MaskError::function ? HotkeyStatus::unsupported
                                                                           : HotkeyStatus::noSuchModifier;
            continue;
        }
        if (alreadyOurs(*keycode, *mods)) {
            statuses[i] = HotkeyStatus::alreadyTaken;
            continue;
        }
        Pending p{i, Grab{r.id, r.combo, *keycode, *mods, lockVariants(*mods), r.takesKeyboard}, {}};
        // A synchronous grab freezes the keyboard at the press: what is
        // typed next waits in the server until our window grabs the
        // keyboard (which lets it go on, to that window) or we let it go.
        const std::uint8_t keyboardMode = r.takesKeyboard ? XCB_GRAB_MODE_SYNC : XCB_GRAB_MODE_ASYNC;
        for (std::uint16_t mask : p.grab.masks) {
            p.cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, mask, *keycode,
                                                     XCB_GRAB_MODE_ASYNC, keyboardMode));
        }
        pending.push_back(std::move(p));
    }

    // …then check them: one wait for the whole batch.
    for (Pending& p : pending) {
        int status = HotkeyStatus::ok;
        std::vector<std::uint16_t> taken;
        for (std::size_t v = 0; v < p.cookies.size(); ++v) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, p.cookies[v])) {
                if (status == HotkeyStatus::ok) status = error->error_code;
                std::free(error);
            } else {
                taken.push_back(p.grab.masks[v]);
            }
        }
        statuses[p.index] = status;
        if (status == HotkeyStatus::ok) {
            grabs_.push_back(std::move(p.grab));
        } else {
            // Release the variants we did get, so no half shortcut stays behind.
            for (std::uint16_t mask : taken) xcb_ungrab_key(connection_, p.grab.keycode, root_, mask);
        }
    }
    xcb_flush(connection_);
    return statuses;
}

void X11GlobalHotkeys::ungrab(const Grab& g) {
    for (std::uint16_t mask : g.masks) xcb_ungrab_key(connection_, g.keycode, root_, mask);
}

void X11GlobalHotkeys::sync() {
    // A round trip: the server has handled everything sent before it.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void X11GlobalHotkeys::releaseHeldKeys() {
    if (heldKeysTimer_) heldKeysTimer_->stop();
    if (!connection_) return;
    // Harmless when nothing is frozen, or when our window's grab has let the
    // keys go on already.
    xcb_allow_events(connection_, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    if (std::exchange(keysHeldBack_, false)) qCDebug(lcHotkeys, "Keys typed after the shortcut go on");
}

void X11GlobalHotkeys::unregisterAll() {
    if (!connection_) return;
    releaseHeldKeys();
    for (const Grab& g : grabs_) ungrab(g);
    grabs_.clear();
    held_.clear();
    lastRelease_.clear();
    selectRawReleases(false);
    sync();
}

void X11GlobalHotkeys::keyboardChanged() {
    if (regrabQueued_) return;
    regrabQueued_ = true;
    // Mapping events come in bursts: renew the grabs once, after them.
    QTimer::singleShot(0, this, [this] {
        regrabQueued_ = false;
        regrabAll();
    });
}

void X11GlobalHotkeys::regrabAll() {
    // The server also reports a new keyboard when only the device that types
    // changes (a second keyboard, a tool that sends keys): keep every grab
    // whose key and modifiers stay the same, so that no press falls between
    // an ungrab and its grab again.
    X11KeyboardMap next = X11KeyboardMap::load(connection_);
    const bool sameLocks = next.numLockMask() == keyboard_.numLockMask();
    std::vector<Request> requests;
    std::vector<Grab> kept;
    for (Grab& g : grabs_) {
        const auto keycode = next.keycode(g.combo.keyCode);
        const auto mods = next.modifierMask(g.combo.modifiers);
        if (sameLocks && keycode == g.keycode && mods == g.modifiers) {
            kept.push_back(std::move(g));
            continue;
        }
        ungrab(g);
        released(g.keycode);
        lastRelease_.erase(g.keycode);
        requests.push_back({g.id, g.combo, g.takesKeyboard});
    }
    grabs_ = std::move(kept);
    keyboard_ = std::move(next);
    if (requests.empty()) return;
    const std::vector<int> statuses = grab(requests);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (statuses[i] != HotkeyStatus::ok) {
            qCCritical(lcHotkeys, "Could not register %s again after a keyboard change (status %d)",
                       qUtf8Printable(requests[i].combo.nativeText()), statuses[i]);
        }
    }
}

bool X11GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & ~0x80;
    switch (type) {
        case XCB_KEY_PRESS:
            return handleKey(reinterpret_cast<xcb_key_press_event_t*>(event), true);
        case XCB_KEY_RELEASE:
            return handleKey(reinterpret_cast<xcb_key_press_event_t*>(event), false);
        case XCB_GE_GENERIC: {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (!xinputOpcode_ || generic->extension != xinputOpcode_ ||
                generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
                return false;
            const auto* raw = reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event);
            released(xcb_keycode_t(raw->detail));
            // Selected by us alone; the toolkit has no use for it.
            return true;
        }
        case XCB_MAPPING_NOTIFY: {
            const auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            if (mapping->request != XCB_MAPPING_POINTER && !grabs_.empty()) keyboardChanged();
            return false;
        }
        default:
            break;
    }
    if (xkbFirstEvent_ != 0 && type == xkbFirstEvent_) {
        // Every XKB event starts with the same header; its second byte is the XKB event type.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
        if ((xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify) && !grabs_.empty())
            keyboardChanged();
    }
    return false;
}

bool X11GlobalHotkeys::handleKey(const xcb_key_press_event_t* event, bool press) {
    // Besides the root, a window of ours that holds the keyboard (the snip
    // overlay does) gets the key events: a shortcut pressed there counts all
    // the same, so that a second press can end what the first began.
    const bool atRoot = event->event == root_;
    const std::uint16_t mods = event->state & keyboard_.shortcutModifiers();
    const auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) {
        return g.keycode == event->detail && (!press || g.modifiers == mods);
    });
    if (it == grabs_.end()) {
        // A press of a shortcut whose grab is gone (a regrab in between)
        // still froze the keyboard.
        if (press && atRoot) releaseHeldKeys();
        return false;
    }
    if (press && atRoot) {
        if (it->takesKeyboard) {
            keysHeldBack_ = true;
            if (!heldKeysTimer_) {
                heldKeysTimer_ = new QTimer(this);
                heldKeysTimer_->setSingleShot(true);
                connect(heldKeysTimer_, &QTimer::timeout, this, [this] { releaseHeldKeys(); });
            }
            heldKeysTimer_->start(kHeldKeysMilliseconds);
        } else {
            releaseHeldKeys();
        }
    }
    if (!press) {
        released(event->detail);
        lastRelease_[event->detail] = event->time;
        // The window keeps a release it was sent; the root's is ours.
        return atRoot;
    }
    const auto lastRelease = lastRelease_.find(event->detail);
    const bool repeat = held_.contains(event->detail) ||
                        (lastRelease != lastRelease_.end() && lastRelease->second == event->time);
    if (repeat) return true;
    held_.insert(event->detail);
    if (onPress_) onPress_(it->id);
    // Following the release asks the server and waits: it comes on the next
    // turn of the loop, after the shortcut's own work (handed on to that
    // turn too), so that what the shortcut shows does not wait behind it.
    QMetaObject::invokeMethod(
        this,
        [this, keycode = event->detail] {
            if (held_.contains(keycode)) watchRelease(keycode);
        },
        Qt::QueuedConnection);
    return true;
}

void X11GlobalHotkeys::watchRelease(xcb_keycode_t keycode) {
    if (!xinputOpcode_ || !filterInstalled_) return;
    selectRawReleases(true);
    // The key may have gone up before the server took the selection, and
    // then no raw release comes: the key map, read after it, tells.
    auto keys = xcbOwn(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    if (keys && !(keys->keys[keycode / 8] & (1u << (keycode % 8)))) released(keycode);
}

void X11GlobalHotkeys::released(xcb_keycode_t keycode) {
    held_.erase(keycode);
    if (held_.empty()) selectRawReleases(false);
}

}  // namespace tolva
