#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <xcb/xcb.h>
#include <QColor>
#include <QImage>
#include <QRect>

#include "x11/support/waiting.h"

namespace tolva::test {

// Another X client beside the program under test, on its own connection: its
// windows are "foreign" windows in every sense the program cares about.
class ForeignXClient {
public:
    ForeignXClient();
    ~ForeignXClient();
    ForeignXClient(const ForeignXClient&) = delete;
    ForeignXClient& operator=(const ForeignXClient&) = delete;

    bool ok() const;
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

    // An override-redirect window at `area` (desktop pixels), below all
    // others, showing `pattern` evaluated at each pixel's desktop position.
    xcb_window_t showPattern(QRect area, const std::function<QRgb(int x, int y)>& pattern);
    // Paints a window made by showPattern at `area` again with another
    // pattern, as an animating program draws its next frame.
    void repaintPattern(xcb_window_t w, QRect area, const std::function<QRgb(int x, int y)>& pattern);
    // An override-redirect window at `area` in one colour, above all others.
    xcb_window_t showCover(QRect area, QColor color);
    // Fills a window made by showManagedWindow or showCover with another colour.
    void setWindowColor(xcb_window_t w, QColor color);
    // An ordinary, window-managed window filled with one colour.
    xcb_window_t showManagedWindow(QRect area, QColor color);
    void destroyWindow(xcb_window_t w);
    // Sets the desktop background to one colour and repaints it.
    void setRootBackground(QColor color);
    // A wallpaper in one colour as wallpaper setters leave it: the root's
    // background pixmap, named by _XROOTPMAP_ID (which compositing managers
    // paint the desktop from). Kept while this client is connected.
    void setWallpaper(QColor color);
    // What is on the screen now (a plain read of the root window).
    QImage screenPixels(QRect area);
    // Where a window's own pixels show on the desktop (root pixels), without
    // its frame; invalid when the server does not know the window.
    QRect placedOnRoot(xcb_window_t w);
    // Waits (bounded) until the server has handled everything sent so far.
    void sync();

private:
    void putImage(xcb_window_t w, const QImage& img);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_visualid_t visual_ = 0;
    std::uint8_t depth_ = 0;
    xcb_gcontext_t gc_ = 0;
};

// A test pattern in which neighbouring pixels differ.
QRgb testPattern(int x, int y);

}  // namespace tolva::test
