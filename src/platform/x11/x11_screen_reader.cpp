/*
 * Fetches a rectangle of a drawable as an opaque 32-bit image, going through up to three routes in
 * turn. A route that has no room or no segment falls through to the next, but a read the server
 * refuses ends the call with a null image and `*error` set. The two copying routes meet in
 * toImage(), while the in-place one returns its image as it is.
 */
#include "platform/x11/x11_screen_reader.h"

#include <cstdlib>

#include <xcb/shm.h>

#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/x11_shared_frames.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

X11ScreenReader::X11ScreenReader(X11GrabConnection& connection, X11SharedFrames& frames,
                                 ImageBufferPool* pool)
    : server_(connection), frames_(frames), c(connection.c), pool_(pool) {}

// `pooled`: an image that is dropped soon (a monitor, which pins cut
// from); one kept for long (a window's frame) gets a buffer of just its
// size.
QImage X11ScreenReader::toImage(const std::uint8_t* data, int w, int h, bool pooled) const {
    QImage img = ImageBufferPool::make(pooled ? pool_ : nullptr, QSize(w, h), QImage::Format_RGB32);
    if (img.isNull()) return img;
    for (int y = 0; y < h; ++y) {
        // Rows are packed, with no padding between them: at w = 100, row 2 starts at pixel 200,
        // byte 800.
        const auto* src = reinterpret_cast<const std::uint32_t*>(data) + std::size_t(y) * w;
        auto* dst = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        // Format_RGB32 wants the top byte at 0xff: 0x00123456 becomes 0xff123456.
        for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xff000000u;
    }
    return img;
}

// One GetImage of a drawable of the root's depth.
QImage X11ScreenReader::readPixels(xcb_drawable_t drawable, QRect r, QString* error, bool pooled,
                                   bool inPlace) {
    if (!server_.formatSupported(error)) return {};
    if (inPlace && server_.sharedMemory()) {
        // Tells the two null results apart: a read that did not fit goes on below, a refused one
        // returns at once.
        bool failed = false;
        QImage img = frames_.readIntoFrames(drawable, r, error, &failed);
        if (!img.isNull() || failed) return img;
    }
    const std::size_t bytes = std::size_t(r.width()) * std::size_t(r.height()) * 4;
    // ensureSegment() may replace the scratch segment, so its id and address are asked for only
    // after it.
    if (server_.sharedMemory() && frames_.ensureSegment(bytes)) {
        xcb_generic_error_t* e = nullptr;
        auto reply = xcbOwn(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, drawable, std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                              std::uint16_t(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              frames_.scratchSegment(), 0),
            &e));
        // The reply carries no pixels; they lie at offset 0 of the scratch segment, which the next
        // read overwrites, hence the copy.
        if (reply)
            return toImage(static_cast<const std::uint8_t*>(frames_.scratch()), r.width(), r.height(),
                           pooled);
        *error =
            e ? X11GrabConnection::describeError(e) : QStringLiteral("The X server connection was lost.");
        std::free(e);
        return {};
    }
    xcb_generic_error_t* e = nullptr;
    auto reply = xcbOwn(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(r.x()), std::int16_t(r.y()),
                      std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
        &e));
    if (!reply) {
        *error =
            e ? X11GrabConnection::describeError(e) : QStringLiteral("The X server connection was lost.");
        std::free(e);
        return {};
    }
    // toImage() trusts its sizes and would read past the end of a shorter reply.
    if (std::size_t(xcb_get_image_data_length(reply.get())) < bytes) {
        *error = QStringLiteral("The X server returned a short image.");
        return {};
    }
    return toImage(xcb_get_image_data(reply.get()), r.width(), r.height(), pooled);
}

}  // namespace tolva
