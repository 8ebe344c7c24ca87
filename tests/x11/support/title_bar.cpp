/*
 * Compares window titles as pixels photographed from the screen. showsTitleWhole opens a 1400 px
 * wide window with the same title, cuts the drawn title out of its bar, then searches for that cut
 * in the bar of the window asked about. Both bars go through activeTitleBar, because a window
 * manager may draw active and inactive bars differently and the match is exact.
 */
#include "x11/support/title_bar.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include "x11/support/foreign_window.h"

namespace tolva::test {
namespace {

// The frame's rectangle above the client, in root coordinates.
std::optional<QRect> titleBarRect(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::optional<QRect> bar;
    xcb_window_t frame = window;
    // Climbs until the parent is the root; `frame` is then the root's child that holds the window,
    // or the window itself when nothing was put around it.
    for (;;) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!tree) break;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == 0) break;
        frame = parent;
    }
    auto* outer = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    // The client's own geometry is relative to its parent, so its origin is translated to root
    // coordinates to be comparable with the frame's.
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    // A frame at y 100 with its client at y 124 gives a bar 24 px high. A client level with the
    // top of its frame has no bar.
    if (outer && at && at->dst_y > outer->y)
        bar = QRect(outer->x, outer->y, outer->width, at->dst_y - outer->y);
    std::free(outer);
    std::free(at);
    xcb_disconnect(c);
    return bar;
}

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The title bar once `window` is active and the window manager has drawn it
// so: two photographs in a row that agree.
QImage activeTitleBar(std::uint32_t window) {
    if (!activateWithXdotool(window) || !waitUntil([&] { return activeWindow() == window; })) return {};
    QImage last, bar;
    // The first round compares with a null image, so at least two photographs are taken. If they
    // never settle, the last two differ or are null, and the result is null.
    waitUntil([&] {
        last = bar;
        bar = titleBarOf(window);
        return !bar.isNull() && bar == last;
    });
    return bar == last ? bar : QImage();
}

bool sameColumn(const QImage& image, int a, int b) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(a, y) != image.pixel(b, y)) return false;
    return true;
}

// The title's pixels on a title bar much wider than the title: the columns
// of its middle half that differ from the bare bar beside the title.
QImage titleText(const QImage& bar) {
    // On a 1400 px bar this looks at columns 350 to 1049. Column 350 stands for the bare bar, so
    // the title must begin to the right of it and the background must not vary from column to
    // column.
    const int from = bar.width() / 4, to = bar.width() * 3 / 4;
    int first = -1, last = -1;
    for (int x = from; x < to; ++x) {
        if (sameColumn(bar, x, from)) continue;
        if (first < 0) first = x;
        last = x;
    }
    // Everything between the first and last differing column is kept, so the gaps between letters
    // are part of the pattern.
    return first < 0 ? QImage() : bar.copy(first, 0, last - first + 1, bar.height());
}

bool foundIn(const QImage& bar, const QImage& text) {
    if (bar.height() != text.height()) return false;
    // Tries each horizontal offset at which the whole text fits; a text wider than the bar gets no
    // try and is not found.
    for (int x = 0; x + text.width() <= bar.width(); ++x) {
        bool same = true;
        for (int y = 0; y < text.height() && same; ++y)
            for (int i = 0; i < text.width() && same; ++i) same = bar.pixel(x + i, y) == text.pixel(i, y);
        if (same) return true;
    }
    return false;
}

}  // namespace

QImage titleBarOf(std::uint32_t window) {
    const std::optional<QRect> r = titleBarRect(window);
    return r ? grab(*r) : QImage();
}

bool showsTitleWhole(std::uint32_t window, const QString& title, std::string* why) {
    // `why` is written only on failure and is dereferenced without a check, so callers must pass a
    // valid pointer.
    const auto fail = [why](std::string reason) {
        *why = std::move(reason);
        return false;
    };
    // Declared outside the block because the copied pixels must outlive `wide`, which goes out of
    // scope before `window` is activated.
    QImage text;
    {
        const auto wide = ForeignWindow::spawn(title, QRect(0, 0, 1400, 120));
        if (!wide) return fail("the window to compare with did not show");
        text = titleText(activeTitleBar(wide->window()));
    }
    if (text.isNull()) return fail("no title on the wide window");
    const QImage bar = activeTitleBar(window);
    if (bar.isNull()) return fail("the window did not become active with a title bar");
    if (!foundIn(bar, text))
        return fail("the title bar, " + std::to_string(bar.width()) + " px wide, does not show the " +
                    std::to_string(text.width()) + " px of the whole title");
    return true;
}

}  // namespace tolva::test
