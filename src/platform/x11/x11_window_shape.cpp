/*
 * Replaces a window's bounding or input region through the X Shape extension, or removes it so
 * that the default applies again. No state is kept here: the setters look up the connection and
 * ask available() before sending anything. Bounding requests are sent unchecked and flushed, while
 * pointer requests wait for the server's answer so that an error can be dropped.
 */
#include "platform/x11/x11_window_shape.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <QWindow>

namespace tolva {

namespace {

std::vector<xcb_rectangle_t> xcbRectangles(const std::vector<QRect>& rects) {
    std::vector<xcb_rectangle_t> list;
    list.reserve(rects.size());
    for (const QRect& r : rects) {
        // A negative width would wrap in the unsigned cast below: -1 would become 65535.
        if (r.isEmpty()) continue;
        list.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                        std::uint16_t(r.height())});
    }
    return list;
}

}  // namespace

bool X11WindowShape::available() {
    xcb_connection_t* c = programX11Connection();
    if (!c) return false;
    // xcb caches this reply for the connection and owns it, so it must not be freed.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    return shape && shape->present;
}

void X11WindowShape::setBounding(QWindow* window, const std::vector<QRect>& rects) {
    xcb_connection_t* c = programX11Connection();
    const xcb_window_t w = nativeWindowOf(window);
    if (!c || w == XCB_NONE || !available()) return;
    const std::vector<xcb_rectangle_t> list = xcbRectangles(rects);
    // A count of 0 is sent too: it sets an empty region, which differs from having none.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                         std::uint32_t(list.size()), list.data());
    xcb_flush(c);
}

void X11WindowShape::clearBounding(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    const xcb_window_t w = nativeWindowOf(window);
    if (!c || w == XCB_NONE || !available()) return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, 0, 0, XCB_NONE);
    xcb_flush(c);
}

void X11WindowShape::setPointerArea(std::uint32_t window, const std::vector<QRect>& rects) {
    xcb_connection_t* c = programX11Connection();
    if (!c || !available()) return;
    if (rects.empty()) {
        // XCB_NONE as the mask removes the input region. The check also sends the request, so no
        // flush follows.
        dropRequestError(c, xcb_shape_mask_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE));
        return;
    }
    const std::vector<xcb_rectangle_t> list = xcbRectangles(rects);
    dropRequestError(c, xcb_shape_rectangles_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                                            window, 0, 0, std::uint32_t(list.size()), list.data()));
}

}  // namespace tolva
