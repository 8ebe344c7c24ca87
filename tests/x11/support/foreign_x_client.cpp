/*
 * Draws and reads the desktop as a separate X client, using raw xcb requests on a connection of
 * its own. The constructor picks up the root window, visual and depth that the windows are made
 * with. Methods that change the screen end in sync(), directly or through repaintPattern(), so a
 * test can read pixels back after they return. Check ok() before the first use, because a failed
 * connection leaves the ids at zero.
 */
#include "x11/support/foreign_x_client.h"

#include <cstdlib>
#include <cstring>

namespace tolva::test {

ForeignXClient::ForeignXClient() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = s->root;
    visual_ = s->root_visual;
    depth_ = s->root_depth;
    gc_ = xcb_generate_id(c_);
    // A graphics context works with any drawable of the same root and depth, so this one, made for
    // the root, also serves the pixmaps that putImage() fills.
    xcb_create_gc(c_, gc_, root_, 0, nullptr);
}

ForeignXClient::~ForeignXClient() {
    // Closing the connection also makes the server free this client's windows and pixmaps.
    if (c_) xcb_disconnect(c_);
}

bool ForeignXClient::ok() const { return c_ && !xcb_connection_has_error(c_); }

// The geometry reply gives a position relative to the parent, which is the frame once a window
// manager has reparented the window. Translating the window's own corner gives the desktop
// position: at (5, 25) in a frame at (195, 175) it is (200, 200).
QRect ForeignXClient::placedOnRoot(xcb_window_t w) {
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    auto* origin =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    QRect r;
    if (geometry && origin) r = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return r;
}

// The server handles one connection's requests in order, so the reply to this cheap query proves
// that the earlier ones are done. What it says about the focus is not used.
void ForeignXClient::sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

void ForeignXClient::putImage(xcb_window_t w, const QImage& img) {
    // In bands, to stay far below the request size limit.
    const int band = std::max(1, 60000 / std::max(1, img.width()));
    for (int y = 0; y < img.height(); y += band) {
        const int h = std::min(band, img.height() - y);
        // RGB32 rows have no padding, so `h` rows from scan line `y` are one contiguous block.
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc_, std::uint16_t(img.width()), std::uint16_t(h), 0,
                      std::int16_t(y), 0, depth_, std::uint32_t(img.bytesPerLine() * h),
                      img.constScanLine(y));
    }
}

xcb_window_t ForeignXClient::showPattern(QRect area, const std::function<QRgb(int, int)>& pattern) {
    const xcb_window_t w = xcb_generate_id(c_);
    // X reads attribute values in the order of their mask bits, lowest first, not in the order the
    // flags are written in the call.
    const std::uint32_t values[] = {0 /* no background */, 1 /* override-redirect */};
    xcb_create_window(c_, depth_, w, root_, std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    // Below every other window, as a desktop would be.
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    // Lowered before it is mapped, so it does not appear above the other windows first.
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_map_window(c_, w);
    repaintPattern(w, area, pattern);
    return w;
}

// The pattern gets desktop coordinates: for an area at (100, 50), window pixel (3, 2) shows
// pattern(103, 52). `area` should have the window's size, as the server tiles a background that is
// smaller.
void ForeignXClient::repaintPattern(xcb_window_t w, QRect area,
                                    const std::function<QRgb(int, int)>& pattern) {
    QImage img(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < area.width(); ++x) line[x] = pattern(area.x() + x, area.y() + y);
    }
    // The picture becomes the window's background, which the server paints
    // wherever the window is exposed: the window repaints itself as a
    // program answers its expose events.
    const xcb_pixmap_t picture = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth_, picture, w, std::uint16_t(area.width()), std::uint16_t(area.height()));
    putImage(picture, img);
    xcb_change_window_attributes(c_, w, XCB_CW_BACK_PIXMAP, &picture);
    // The server keeps the pixmap for as long as the window uses it as background; only the id is
    // given up here.
    xcb_free_pixmap(c_, picture);
    // A new background does not show until something repaints it. Width and height 0 mean up to
    // the window's far edges, so this clears all of it.
    xcb_clear_area(c_, 0, w, 0, 0, 0, 0);
    sync();
}

xcb_window_t ForeignXClient::showCover(QRect area, QColor color) {
    const xcb_window_t w = xcb_generate_id(c_);
    // The mask drops the alpha byte of QRgb and leaves 0xRRGGBB as the pixel value.
    // Override-redirect keeps the window manager from framing or moving the window.
    const std::uint32_t values[] = {color.rgb() & 0xffffffu, 1 /* override-redirect */};
    xcb_create_window(c_, depth_, w, root_, std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(c_, w);
    sync();
    return w;
}

void ForeignXClient::setWindowColor(xcb_window_t w, QColor color) {
    const std::uint32_t pixel = color.rgb() & 0xffffffu;
    xcb_change_window_attributes(c_, w, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c_, 0, w, 0, 0, 0, 0);
    sync();
}

// Without override-redirect, a running window manager gets the map request and may frame and move
// the window. sync() waits for the server only, not for the window manager, so the window may not
// be up yet on return; placedOnRoot() tells where it ended up.
xcb_window_t ForeignXClient::showManagedWindow(QRect area, QColor color) {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {color.rgb() & 0xffffffu};
    xcb_create_window(c_, depth_, w, root_, std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c_, w);
    sync();
    return w;
}

void ForeignXClient::destroyWindow(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    sync();
}

// Changes the root's own background only; the pixmap properties written by setWallpaper() stay as
// they are.
void ForeignXClient::setRootBackground(QColor color) {
    const std::uint32_t pixel = color.rgb() & 0xffffffu;
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    sync();
}

void ForeignXClient::setWallpaper(QColor color) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen->root_depth, pixmap, root_, screen->width_in_pixels,
                      screen->height_in_pixels);
    const std::uint32_t pixel = color.rgb() & 0xffffffu;
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    // A context of its own, because the fill needs the colour as foreground and `gc_` is shared.
    xcb_create_gc(c_, gc, pixmap, XCB_GC_FOREGROUND, &pixel);
    const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &all);
    xcb_free_gc(c_, gc);
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    // Written after the fill, so a client that reacts to the property change finds the finished
    // picture. Both names get the same pixmap id.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name),
                                           nullptr);
        if (!atom) continue;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom->atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        std::free(atom);
    }
    // The pixmap lives as long as this connection, as a wallpaper setter's
    // lives as long as it runs.
    sync();
}

QImage ForeignXClient::screenPixels(QRect area) {
    auto* reply = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
        nullptr);
    // The server refuses an area that reaches outside the screen, and the caller then gets a null
    // image.
    if (!reply) return {};
    QImage img(area.size(), QImage::Format_RGB32);
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        // The top byte of a 24-bit deep pixel carries no colour; setting it to 0xff makes the
        // values comparable with opaque QRgb colours.
        for (int x = 0; x < area.width(); ++x) line[x] = data[y * area.width() + x] | 0xff000000u;
    }
    std::free(reply);
    return img;
}

// Red moves by 7 for a step right and by 3 for a step down, modulo 256: (0, 0) gives 0, 0, 0, (1,
// 0) gives 7, 1, 0 and (0, 1) gives 3, 5, 0.
QRgb testPattern(int x, int y) {
    return qRgb((x * 7 + y * 3) & 0xff, (x ^ (y * 5)) & 0xff, ((x >> 3) + (y >> 2) * 11) & 0xff);
}

}  // namespace tolva::test
