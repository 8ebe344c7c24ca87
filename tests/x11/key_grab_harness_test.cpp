// The harness gives a real X server on which a passive key grab receives a key
// that xdotool sends; every global-shortcut test builds on this.
#include <memory>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Keysyms of Latin-1 characters equal their character codes, so 0x73 is the lower-case s.
constexpr xcb_keysym_t kKeysymS = 0x73;

TEST(X11HarnessTest, KeyGrabReceivesXdotoolKey) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    // Closes the connection when a failed ASSERT returns early too, and the server then drops the
    // grab.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> guard(c, xcb_disconnect);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, kKeysymS);
    ASSERT_NE(codes, nullptr);
    // A keysym may sit on several keys; the grab covers just the first keycode listed.
    const xcb_keycode_t code = codes[0];
    free(codes);
    xcb_key_symbols_free(syms);

    const uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_void_cookie_t cookie =
        xcb_grab_key_checked(c, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Waits for the server's answer, so the grab is in place before xdotool sends the key.
    xcb_generic_error_t* err = xcb_request_check(c, cookie);
    ASSERT_EQ(err, nullptr) << "grab failed with error " << int(err ? err->error_code : 0);

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}), 0);

    bool received = false;
    QElapsedTimer timer;
    timer.start();
    while (!received && timer.elapsed() < 5000) {
        // Polling instead of blocking lets the five-second limit end the loop when no key arrives.
        xcb_generic_event_t* ev = xcb_poll_for_event(c);
        if (!ev) {
            QThread::msleep(5);
            continue;
        }
        // The top bit marks events sent by SendEvent and is masked off.
        if ((ev->response_type & 0x7f) == XCB_KEY_PRESS) {
            auto* kp = reinterpret_cast<xcb_key_press_event_t*>(ev);
            // Control is 4 and Mod1 is 8: a state of 12 passes, 4 alone does not.
            received = kp->detail == code && (kp->state & mods) == mods;
        }
        free(ev);
    }
    EXPECT_TRUE(received);
}

}  // namespace
