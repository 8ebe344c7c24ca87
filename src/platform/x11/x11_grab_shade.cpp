#include "platform/x11/x11_grab_shade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "platform/x11/x11_grab_connection.h"

namespace tolva {

X11GrabShade::X11GrabShade(X11GrabConnection& connection) : server_(connection), c(connection.c) {}

// The windows of `shade` ready to be brought to the screen, or none when
// any of them is not: each must be a mapped top-level wholly off the
// screen (one still on it shows what an earlier grab left there) with a
// visual Render knows, and nothing may draw them from a picture of their
// own (a compositing manager).
std::vector<X11GrabShade::Target> X11GrabShade::targets(const GrabShade& shade,
                                                        const std::vector<X11TopLevel>& stack,
                                                        std::optional<QPoint> pointer) {
    if (shade.windows.empty() || shade.alpha <= 0 || server_.compositorRunning()) return {};
    const QRect desktop(0, 0, server_.screen->width_in_pixels, server_.screen->height_in_pixels);
    std::vector<Target> out;
    for (const GrabShade::Window& w : shade.windows) {
        const auto t =
            std::find_if(stack.begin(), stack.end(), [&](const X11TopLevel& s) { return s.id == w.id; });
        if (t == stack.end() || !t->viewable || !t->inputOutput || t->outer.intersects(desktop) ||
            w.place.isEmpty())
            return {};
        const auto format = server_.formatForVisual.find(t->visual);
        if (format == server_.formatForVisual.end()) return {};
        Target& target = out.emplace_back();
        target.id = w.id;
        target.place = w.place;
        target.format = format->second;
        target.mark = w.mark.isNull() ? nullptr : &w.mark;
        target.markAt = w.markAt;
        if (pointer && w.place.contains(*pointer) && w.atPointer) {
            target.atPointer = &w.atPointer;
            target.pointer = *pointer - w.place.topLeft();
        }
    }
    return out;
}

// Moves the windows to their places, raised: without a background of
// their own they show the screen as it was until something paints them.
void X11GrabShade::bringToScreen(const std::vector<Target>& targets) {
    for (const Target& t : targets) {
        const std::uint32_t values[] = {std::uint32_t(t.place.x()), std::uint32_t(t.place.y()),
                                        std::uint32_t(t.place.width()), std::uint32_t(t.place.height()),
                                        XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, t.id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
    }
}

// Blends `alpha` of black over what the windows show, in the server, and
// lays what each draws at the pointer and its mark over that. The server
// serves nobody else meanwhile (a few milliseconds of its own drawing),
// so that no other client, nor a frame on the screen, catches the
// darkening without what lies over it.
void X11GrabShade::darken(const std::vector<Target>& targets, double alpha) {
    const auto a = std::uint16_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 0xffff));
    const xcb_render_color_t black{0, 0, 0, a};  // premultiplied
    // Drawn here while the server reads what was sent before.
    if (std::any_of(targets.begin(), targets.end(), [](const Target& t) { return t.atPointer; }))
        xcb_flush(c);
    std::vector<std::vector<GrabShade::Piece>> atPointer(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].atPointer) atPointer[i] = (*targets[i].atPointer)(targets[i].pointer);
    xcb_grab_server(c);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        const xcb_render_picture_t picture = xcb_generate_id(c);
        xcb_render_create_picture(c, picture, t.id, t.format, 0, nullptr);
        const xcb_rectangle_t all{0, 0, std::uint16_t(t.place.width()), std::uint16_t(t.place.height())};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, black, 1, &all);
        for (const GrabShade::Piece& piece : atPointer[i])
            drawMark(picture, piece.image, piece.at, piece.tiled);
        if (t.mark) drawMark(picture, *t.mark, t.markAt);
        xcb_render_free_picture(c, picture);
    }
    xcb_ungrab_server(c);
}

// Composes `mark` (premultiplied ARGB) over `target` at `at`, repeated
// across `tiled` where that is larger, through a pixmap of its size made
// and freed around it (a few kilobytes through the connection), or as
// filled runs of its colours where it is small and has few (fillRuns).
// Nothing where the server has no 32-bit format or the image does not
// fit one request.
void X11GrabShade::drawMark(xcb_render_picture_t target, const QImage& mark, QPoint at, QSize tiled) {
    if (!server_.argbFormat || mark.format() != QImage::Format_ARGB32_Premultiplied ||
        mark.width() > 0x7fff || mark.height() > 0x7fff)
        return;
    const std::size_t bytes = std::size_t(mark.sizeInBytes());
    // The request's header is 24 bytes; its length counts 4-byte units.
    if (bytes + 24 > std::size_t(xcb_get_maximum_request_length(c)) * 4) return;
    const auto w = std::uint16_t(mark.width()), h = std::uint16_t(mark.height());
    if (std::size_t(w) * h <= kMostFilledPixels && fillRuns(target, mark, at, tiled)) return;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, pixmap, server_.root(), w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, h, 0, 0, 0, 32, std::uint32_t(bytes),
                  mark.constBits());
    const xcb_render_picture_t source = xcb_generate_id(c);
    const bool repeated = tiled.width() > w || tiled.height() > h;
    const std::uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    xcb_render_create_picture(c, source, pixmap, server_.argbFormat, repeated ? XCB_RENDER_CP_REPEAT : 0,
                              repeated ? &repeat : nullptr);
    const QSize area = repeated ? tiled.boundedTo(QSize(0x7fff, 0x7fff)) : QSize(w, h);
    xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, source, XCB_NONE, target, 0, 0, 0, 0,
                         std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(area.width()),
                         std::uint16_t(area.height()));
    xcb_render_free_picture(c, source);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
}

// Lays `mark` over `target` as runs of one colour along its rows, each
// stretched across what `tiled` repeats a one-pixel-high (or -wide) mark
// over; false, with nothing sent, for one that needs more rectangles or
// repeats both ways.
bool X11GrabShade::fillRuns(xcb_render_picture_t target, const QImage& mark, QPoint at, QSize tiled) {
    const int w = mark.width(), h = mark.height();
    const bool acrossRepeated = tiled.width() > w, downRepeated = tiled.height() > h;
    if ((acrossRepeated && w != 1) || (downRepeated && h != 1)) return false;
    const int tall = downRepeated ? std::min(tiled.height(), 0x7fff) : 1;
    const int wide = acrossRepeated ? std::min(tiled.width(), 0x7fff) : 1;
    std::map<QRgb, std::vector<xcb_rectangle_t>> runs;
    std::size_t count = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mark.constScanLine(y));
        for (int x = 0; x < w;) {
            int end = x + 1;
            while (end < w && row[end] == row[x]) ++end;
            if (qAlpha(row[x]) != 0) {
                if (++count > kMostFilledRectangles) return false;
                runs[row[x]].push_back({std::int16_t(at.x() + x), std::int16_t(at.y() + y),
                                        std::uint16_t(acrossRepeated ? wide : end - x), std::uint16_t(tall)});
            }
            x = end;
        }
    }
    // Premultiplied, as the mark's pixels are.
    const auto wide16 = [](int v) { return std::uint16_t(v * 0x101); };
    for (const auto& [colour, rectangles] : runs) {
        const xcb_render_color_t fill{wide16(qRed(colour)), wide16(qGreen(colour)), wide16(qBlue(colour)),
                                      wide16(qAlpha(colour))};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, target, fill, std::uint32_t(rectangles.size()),
                                   rectangles.data());
    }
    return true;
}

}  // namespace tolva
