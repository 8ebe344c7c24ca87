#include "platform/x11/x11_keyboard_state_notices.h"

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
// The header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {
namespace {

Q_LOGGING_CATEGORY(lcKeyboardState, "com.brellin.tarnwick.hotkeys", QtInfoMsg)

constexpr std::uint16_t kEveryStatePart = 0x3fff;
// What a key pressed in another program may leave changed for the next one
// typed into ours: the locks (Caps Lock, Num Lock), latches (sticky keys)
// and the keyboard group.
constexpr std::uint16_t kLocksAndGroups = XCB_XKB_STATE_PART_MODIFIER_LOCK |
                                          XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_GROUP_BASE |
                                          XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;

static_assert(sizeof(xcb_xkb_state_notify_event_t) == 32, "a notice is sent as one event");

}  // namespace

X11KeyboardStateNotices::X11KeyboardStateNotices(QObject* parent) : QObject(parent) {
    xcb_connection_t* c = programX11Connection();
    if (!c || xcb_connection_has_error(c)) return;
    // Qt has set the extension up on this connection already.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present || !QCoreApplication::instance()) return;
    connection_ = c;
    xkbFirstEvent_ = xkb->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (!QGuiApplication::focusWindow()) reportEveryChange(false);
}

X11KeyboardStateNotices::~X11KeyboardStateNotices() {
    if (!connection_) return;
    if (stateAsked_) xcb_discard_reply(connection_, *stateAsked_);
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    // The connection may outlive us (the tests' application does).
    if (!everyChange_) select(true);
}

bool X11KeyboardStateNotices::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_IN) {
        keyboardTaken(reinterpret_cast<const xcb_focus_in_event_t*>(event)->event);
    } else if (type == XCB_FOCUS_OUT) {
        const auto* out = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        // Gone to a window inside this one: still ours.
        if (out->detail != XCB_NOTIFY_DETAIL_INFERIOR) keyboardLeft(out->event);
    } else if (type == XCB_DESTROY_NOTIFY) {
        keyboardLeft(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
    } else if (type == xkbFirstEvent_ && (stateAsked_ || pendingUpdates_ > 0)) {
        const auto* notice = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        if (notice->xkbType != XCB_XKB_STATE_NOTIFY) return false;
        if (!(event->response_type & 0x80)) {
            // The server's own notice of a change after the state was read
            // for Qt: the copy sent after it would undo it.
            if (std::uint16_t(notice->sequence - stateReadAt_) < 0x8000) updateOutdated_ = true;
            return false;
        }
        if (pendingUpdates_ == 0) return false;
        --pendingUpdates_;
        return updateOutdated_;
    }
    return false;
}

void X11KeyboardStateNotices::keyboardTaken(std::uint32_t window) {
    holders_.insert(window);
    if (everyChange_) return;
    reportEveryChange(true);
    bringToolkitUpToDate(window);
}

void X11KeyboardStateNotices::keyboardLeft(std::uint32_t window) {
    if (!holders_.erase(window) || !holders_.empty() || settleQueued_) return;
    // The focus leaving one of our windows for another comes as two events
    // in a row: only a keyboard that stayed away counts.
    settleQueued_ = true;
    QTimer::singleShot(0, this, [this] { settle(); });
}

void X11KeyboardStateNotices::settle() {
    settleQueued_ = false;
    if (holders_.empty()) reportEveryChange(false);
}

void X11KeyboardStateNotices::reportEveryChange(bool every) {
    if (everyChange_ == every) return;
    everyChange_ = every;
    select(every);
    qCDebug(lcKeyboardState)
        << (every ? "Keyboard state: every change reported (a window of ours has the keyboard)"
                  : "Keyboard state: only locks and groups reported");
}

void X11KeyboardStateNotices::select(bool every) {
    xcb_xkb_select_events_details_t details{};
    details.affectState = kEveryStatePart;
    details.stateDetails = every ? kEveryStatePart : kLocksAndGroups;
    xcb_xkb_select_events_aux(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0,
                              0, &details);
    xcb_flush(connection_);
}

void X11KeyboardStateNotices::bringToolkitUpToDate(std::uint32_t window) {
    // Not waited for: this may come in the middle of a snip, while the
    // server is busy with our own pictures.
    if (stateAsked_) xcb_discard_reply(connection_, *stateAsked_);
    stateAsked_ = xcb_xkb_get_state(connection_, XCB_XKB_ID_USE_CORE_KBD).sequence;
    stateReadAt_ = std::uint16_t(*stateAsked_);
    updateOutdated_ = false;
    stateFor_ = window;
    xcb_flush(connection_);
    QTimer::singleShot(0, this, [this] { takeState(); });
}

void X11KeyboardStateNotices::takeState() {
    if (!stateAsked_) return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(connection_, *stateAsked_, &reply, &error)) {
        QTimer::singleShot(1, this, [this] { takeState(); });
        return;
    }
    std::free(error);
    stateAsked_.reset();
    auto state = xcbOwn(static_cast<xcb_xkb_get_state_reply_t*>(reply));
    if (!state) return;
    xcb_xkb_state_notify_event_t notice{};
    notice.response_type = xkbFirstEvent_;
    notice.xkbType = XCB_XKB_STATE_NOTIFY;
    notice.time = XCB_CURRENT_TIME;
    notice.deviceID = state->deviceID;
    notice.mods = state->mods;
    notice.baseMods = state->baseMods;
    notice.latchedMods = state->latchedMods;
    notice.lockedMods = state->lockedMods;
    notice.group = state->group;
    notice.baseGroup = state->baseGroup;
    notice.latchedGroup = state->latchedGroup;
    notice.lockedGroup = state->lockedGroup;
    notice.compatState = state->compatState;
    notice.grabMods = state->grabMods;
    notice.compatGrabMods = state->compatGrabMods;
    notice.lookupMods = state->lookupMods;
    notice.compatLoockupMods = state->compatLookupMods;
    notice.ptrBtnState = state->ptrBtnState;
    notice.changed = kEveryStatePart;
    // With no event mask, a sent event goes to the client that made the
    // window: this connection, in order after every notice before it.
    xcb_send_event(connection_, 0, stateFor_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(connection_);
    ++pendingUpdates_;
}

}  // namespace tolva
