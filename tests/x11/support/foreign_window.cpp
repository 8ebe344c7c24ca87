/*
 * Starts this program a second time as a separate process that owns one X window, and talks to it
 * through an environment variable one way and its stdout the other. The variable carries geometry,
 * size hints and title; a static initialiser in the child finds it and turns the process into the
 * client before main. The client prints its window id as the first line, then a line for each key
 * press, and the parent reads them in that order. The remaining helpers ask the X server or
 * xdotool which window is active or focused.
 */
#include "foreign_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <QCoreApplication>
#include <QProcessEnvironment>

#include "x11/support/waiting.h"
#include "x11/support/x_client_window.h"

namespace tolva::test {

namespace {

constexpr const char* kClientVariable = "TOLVA_FOREIGN_WINDOW";

// The client: one window with the usual properties, kept until killed.
[[noreturn]] void runClient(const char* request) {
    char title[256] = {0};
    int x = 0, y = 0, w = 0, h = 0, minW = 0, minH = 0, incW = 0, incH = 0;
    // The title comes last so that it may contain commas, as in
    // `200,200,400,300,-1,-1,-1,-1,Notes, draft`, where the four -1 are two default QSize(). It
    // must not be empty: `%[` needs at least one character, and fewer than nine fields end the
    // client with code 3.
    if (std::sscanf(request, "%d,%d,%d,%d,%d,%d,%d,%d,%255[^\n]", &x, &y, &w, &h, &minW, &minH, &incW, &incH,
                    title) != 9)
        std::_Exit(3);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) std::_Exit(4);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    const std::uint32_t values[] = {0x336699, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_FOCUS_CHANGE |
                                                  XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_CLASS is two null-terminated strings, instance then class; `sizeof` counts both
    // terminators, where strlen would stop after the first string.
    const char wmClass[] = "tolvaforeign\0TolvaForeign";
    describeTopLevel(c, win, title, wmClass, sizeof wmClass, x, y, w, h, minW, minH, incW, incH);
    xcb_icccm_wm_hints_t hints;
    std::memset(&hints, 0, sizeof hints);
    xcb_icccm_wm_hints_set_input(&hints, 1);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, win, &hints);
    xcb_map_window(c, win);
    xcb_flush(c);
    // The id has to be the first line, as spawn() reads it from there. Stdout is a pipe here and
    // so fully buffered: without the flush the parent would wait in vain.
    std::printf("%u\n", win);
    std::fflush(stdout);
    // Every key press that reaches the window is one line.
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client with SendEvent; masking it off counts
        // those key presses too.
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
            std::printf("key %u\n", unsigned(reinterpret_cast<xcb_key_press_event_t*>(e)->detail));
            std::fflush(stdout);
        }
        std::free(e);
    }
    // Reached when the connection breaks, since xcb_wait_for_event then returns null.
    std::_Exit(0);
}

// Runs before main when this program was started as the client.
[[maybe_unused]] const bool kClientMode = [] {
    // runClient never returns, so main and the tests do not run in the child.
    if (const char* request = std::getenv(kClientVariable)) runClient(request);
    return false;
}();

// Opened on first use and shared by the two window queries below, apart from Qt's own connection.
xcb_connection_t* connection() {
    static xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    return c;
}

}  // namespace

std::unique_ptr<ForeignWindow> ForeignWindow::spawn(const QString& title, QRect geometry, QSize minimumSize,
                                                    QSize sizeIncrement) {
    std::unique_ptr<ForeignWindow> w(new ForeignWindow);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The title is filled in by the last arg() call, so a `%1` inside it is not taken for a place
    // marker.
    env.insert(QString::fromLatin1(kClientVariable), QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                                                         .arg(geometry.x())
                                                         .arg(geometry.y())
                                                         .arg(geometry.width())
                                                         .arg(geometry.height())
                                                         .arg(minimumSize.width())
                                                         .arg(minimumSize.height())
                                                         .arg(sizeIncrement.width())
                                                         .arg(sizeIncrement.height())
                                                         .arg(title));
    w->process_.setProcessEnvironment(env);
    w->process_.setProgram(QCoreApplication::applicationFilePath());
    w->process_.start();
    // Each wait has its own five seconds. Returning null destroys `w`, whose destructor kills a
    // child that did start.
    if (!w->process_.waitForStarted(5000) || !w->process_.waitForReadyRead(5000)) return nullptr;
    w->window_ = w->process_.readLine().trimmed().toUInt();
    if (w->window_ == 0) return nullptr;
    // Mapped and managed: the window manager gives it a frame and, usually,
    // the focus.
    waitUntil([&] { return activeWindow() == w->window_; }, 3000);
    // Returned even if the window did not become active in time, so a test that depends on the
    // focus has to check it.
    return w;
}

ForeignWindow::~ForeignWindow() { quit(); }

// Takes only whole lines that have already arrived and adds them to a running total, so it can be
// polled, for instance from waitUntil().
int ForeignWindow::keyPresses() {
    while (process_.canReadLine())
        if (process_.readLine().startsWith("key ")) ++keyPresses_;
    return keyPresses_;
}

// The X server destroys the window when the killed client's connection closes. A second call
// returns at once, so the destructor may follow an explicit quit().
void ForeignWindow::quit() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

bool waitUntil(const std::function<bool()>& condition, int ms) { return waitFor(condition, ms); }

std::uint32_t activeWindow() {
    xcb_connection_t* c = connection();
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, internAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::uint32_t w = 0;
    // One 32-bit id was asked for; a missing property has length 0 and leaves the answer at 0.
    if (r && xcb_get_property_value_length(r) >= 4)
        w = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return w;
}

std::uint32_t inputFocusWindow() {
    xcb_connection_t* c = connection();
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // Besides window ids the server can answer 0 (no focus) or 1 (focus follows the pointer's
    // root).
    const std::uint32_t w = r ? r->focus : 0;
    std::free(r);
    return w;
}

bool activateWithXdotool(std::uint32_t window) {
    // Blocks until xdotool exits; if it cannot be started the result is negative, so this answers
    // false.
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QString::number(window)}) == 0;
}

}  // namespace tolva::test
