/*
 * Tests whether a window of the program lies straight on the screen's pixels, and blends black
 * over those pixels through the RENDER extension. The test matters because the blend works on
 * whatever the window's own drawable holds. Both calls are quiet on failure: the first answers
 * false, the second draws nothing.
 */
#include "platform/x11/x11_screen_shade.h"

#include <cmath>
#include <cstdint>
#include <map>

#include <xcb/composite.h>
#include <xcb/render.h>
#include <xcb/xcb.h>
#include <QSize>
#include <QWindow>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

// Whether the server keeps a picture of `window` apart from the screen: a
// compositing manager's redirection, or the automatic one of another client.
bool isRedirected(xcb_connection_t* c, xcb_window_t window) {
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (!composite || !composite->present) return false;
    // Naming the window's pixmap is only a probe: the checked request waits for the server's
    // verdict, and a pixmap that was made is freed again.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    auto error = xcbOwn(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
    // BadMatch: a viewable window that is drawn straight to the screen. Any
    // other answer counts as redirected.
    if (error) return error->error_code != XCB_MATCH;
    xcb_free_pixmap(c, pixmap);
    return true;
}

}  // namespace

bool X11ScreenShade::showsScreenUnder(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c) return false;
    const xcb_window_t id = xcb_window_t(window->winId());
    auto attributes = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    // The map state comes first: an unmapped window gets BadMatch too, which isRedirected() would
    // read as drawn straight to the screen.
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED && !isRedirected(c, id);
}

void X11ScreenShade::darkenInPlace(QWindow* window, double alpha) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    auto attributes = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!attributes) return;
    const std::map<std::uint32_t, std::uint32_t> formats = renderFormatsByVisual(c);
    const auto format = formats.find(attributes->visual);
    if (format == formats.end()) return;
    const xcb_render_picture_t picture = xcb_generate_id(c);
    xcb_render_create_picture(c, picture, id, format->second, 0, nullptr);
    // `alpha` must lie within 0 to 1, or the 16-bit value wraps; 0.5 gives 32768.
    const auto a = std::uint16_t(std::lround(alpha * 0xffff));
    const xcb_render_color_t black{0, 0, 0, a};  // premultiplied
    // Qt sizes are logical, the server's are pixels: 1280x720 at a ratio of 1.5 fills 1920x1080.
    const QSize size = window->size() * window->devicePixelRatio();
    const xcb_rectangle_t all{0, 0, std::uint16_t(size.width()), std::uint16_t(size.height())};
    // Over keeps 1 - alpha of what is there: at 0.5 a channel of 200 drops to about 100, and a
    // second call would halve it again.
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, black, 1, &all);
    xcb_render_free_picture(c, picture);
    xcb_flush(c);
}

}  // namespace tolva
