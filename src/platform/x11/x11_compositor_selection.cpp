/*
 * Answers whether a client owns the _NET_WM_CM_S selection of one screen. follow() has to come
 * first: it interns the atom, selects the XFixes notices and stores the present state. From then
 * on take() keeps owned_ current from the events handed to it, and running() answers without a
 * round trip. Where the notices cannot be had, followed_ stays false and running() asks the server
 * on each call.
 */
#include "platform/x11/x11_compositor_selection.h"

#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QByteArray>

#include "platform/x11/xcb_reply.h"

namespace tolva {

void X11CompositorSelection::follow(xcb_connection_t* connection, std::uint32_t root, int screenNumber,
                                    bool notices) {
    connection_ = connection;
    // Cleared before the first early return, so that a second follow() that stops half way does
    // not leave running() answering from an old owned_.
    followed_ = false;
    if (!connection_) return;
    // Screen 0 gives _NET_WM_CM_S0, screen 1 gives _NET_WM_CM_S1.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const auto atomCookie = xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.constData());
    const auto atom = xcbOwn(xcb_intern_atom_reply(connection_, atomCookie, nullptr));
    selection_ = atom ? atom->atom : XCB_ATOM_NONE;
    if (!notices || selection_ == XCB_ATOM_NONE) return;
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (!fixes || !fixes->present) return;
    // The version is agreed before any other request of the extension.
    const auto version = xcbOwn(
        xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
    if (!version || version->major_version < 2) return;
    // The server assigns each extension its first event code at run time, so the type to compare
    // with is a sum, not a constant.
    notifyType_ = std::uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    // Asked for before the owner is read: no change falls between.
    xcb_xfixes_select_selection_input(connection_, root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const auto owner = xcbOwn(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    if (!owner) return;
    owned_ = owner->owner != XCB_NONE;
    followed_ = true;
}

bool X11CompositorSelection::running() {
    if (followed_) return owned_;
    if (!connection_ || selection_ == XCB_ATOM_NONE) return false;
    const auto owner = xcbOwn(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool X11CompositorSelection::take(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; without the mask such a notice would
    // not match.
    if (!followed_ || !event || (event->response_type & 0x7f) != notifyType_) return false;
    const auto* notice = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notice->selection != selection_) return false;
    const bool owned = notice->owner != XCB_NONE;
    // One owner replacing another directly leaves this true, which is no change to report.
    if (owned == owned_) return false;
    owned_ = owned;
    return true;
}

}  // namespace tolva
