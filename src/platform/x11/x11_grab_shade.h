#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "platform/screen_grabber.h"
#include "platform/x11/x11_top_level.h"

namespace tolva {

class X11GrabConnection;

// The server's side of a grab's GrabShade: brings the shade's windows (ours,
// waiting off the screen) to their places before the grab reads, and once it
// has, darkens what they show and lays their marks and what they draw at the
// pointer over that, all in the server, so that their first frame is whole
// before their own first paint. It touches only the shade's windows, reads
// no pixels, and draws nothing once a compositing manager runs.
// (X11ScreenShade is the other thing: the darkening of a window already
// shown.)
class X11GrabShade {
public:
    struct Target {
        xcb_window_t id = 0;
        QRect place;
        xcb_render_pictformat_t format = 0;
        const QImage* mark = nullptr;  // the GrabShade's, which outlives the grab
        QPoint markAt;
        // The GrabShade's, and the pointer's place in the window when it is
        // in it.
        const std::function<std::vector<GrabShade::Piece>(QPoint)>* atPointer = nullptr;
        QPoint pointer;
    };

    // Works on `connection`, which must outlive it.
    explicit X11GrabShade(X11GrabConnection& connection);

    std::vector<Target> targets(const GrabShade& shade, const std::vector<X11TopLevel>& stack,
                                std::optional<QPoint> pointer);
    void bringToScreen(const std::vector<Target>& targets);
    void darken(const std::vector<Target>& targets, double alpha);

private:
    // A small mark of few colours (the crosshair's pieces) is laid as
    // rectangles of each colour: a solid fill is among the server's quickest
    // drawing, an image repeated along a line among its slowest.
    static constexpr std::size_t kMostFilledPixels = 256;
    static constexpr std::size_t kMostFilledRectangles = 64;

    void drawMark(xcb_render_picture_t target, const QImage& mark, QPoint at, QSize tiled = {});
    bool fillRuns(xcb_render_picture_t target, const QImage& mark, QPoint at, QSize tiled);

    X11GrabConnection& server_;
    xcb_connection_t* c;
};

}  // namespace tolva
