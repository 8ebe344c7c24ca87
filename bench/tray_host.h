#pragma once

// A minimal system tray (the freedesktop tray protocol over X11) owned by a
// benchmark, so that the moment a program asks to dock its tray icon can be
// timed, whatever the program logs. It takes the tray selection of screen 0
// and hears the docking requests; it does not draw the icons.
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <QElapsedTimer>

namespace bench {

class TrayHost {
public:
    TrayHost() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
        // Programs already running learn that a tray is there.
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window_;
        xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(connection_);
        auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection),
                                                    nullptr);
        owns_ = owner && owner->owner == window_;
        std::free(owner);
    }
    ~TrayHost() { xcb_disconnect(connection_); }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool owns() const { return owns_; }

    // Forgets the requests heard so far (those of earlier launches).
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // Seconds from `since` to the first docking request heard within
    // `timeoutMs` (-1 when none came).
    double waitForDock(const QElapsedTimer& since, int timeoutMs) {
        while (since.elapsed() < timeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool dock = isDockRequest(event);
                std::free(event);
                if (dock) return double(since.nsecsElapsed()) / 1e9;
            }
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
        return -1;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }

    bool isDockRequest(const xcb_generic_event_t* event) const {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
        return message->type == opcode_ && message->format == 32 && message->data.data32[1] == 0;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t opcode_ = XCB_NONE;
    bool owns_ = false;
};

}  // namespace bench
