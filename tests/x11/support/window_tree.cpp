/*
 * Finds where a window sits in the X server's window tree and what area it covers. topLevelOf
 * climbs to the root's child, on which stackingIndex and topLevelRect work, while clientRect asks
 * about the window itself. Each public function opens its own connection and closes it before
 * returning.
 */
#include "x11/support/window_tree.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace tolva::test {

namespace {

// The root's child that holds `window`, or XCB_NONE.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t* root) {
    // `root` is filled from the replies, so it keeps the caller's XCB_NONE when the very first
    // query fails.
    xcb_window_t topLevel = window;
    for (xcb_window_t w = window; w != XCB_NONE;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) return XCB_NONE;
        *root = tree->root;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == *root || parent == XCB_NONE) break;
        topLevel = w = parent;
    }
    return topLevel;
}

}  // namespace

int stackingIndex(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    int index = -1;
    xcb_window_t root = XCB_NONE;
    const xcb_window_t topLevel = topLevelOf(c, window, &root);
    if (xcb_query_tree_reply_t* tree =
            root ? xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr) : nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // X lists children from bottom to top, so a higher index is nearer the front.
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == topLevel) index = i;
        free(tree);
    }
    xcb_disconnect(c);
    return index;
}

QRect topLevelRect(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QRect rect;
    xcb_window_t root = XCB_NONE;
    const xcb_window_t topLevel = topLevelOf(c, window, &root);
    if (topLevel != XCB_NONE) {
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, topLevel), nullptr)) {
            // X reports width and height without the border but x and y at its outer corner: 400
            // px with a 2 px border covers 404.
            rect = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
            free(g);
        }
    }
    xcb_disconnect(c);
    return rect;
}

QRect clientRect(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QRect rect;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // Geometry gives a position relative to the parent, which may be a frame, so the window's
    // origin is translated to the root instead.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (g && t) rect = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    xcb_disconnect(c);
    return rect;
}

}  // namespace tolva::test
