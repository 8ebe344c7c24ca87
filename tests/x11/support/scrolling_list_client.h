#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QProcess>
#include <QRect>

namespace tolva::test {

// The variable that starts a test program as the Qt list of
// overlay_list_client.cpp, with "x,y,width,height,contentHeight,step".
inline constexpr const char* kOverlayListVariable = "TOLVA_OVERLAY_LIST";

// The content of the scrolling list: rows of 28 pixels, each with its own
// tint, "words" of dark marks and a coloured badge, so no two rows look
// alike. Pixel (x, y) of the whole list, `y` from its top.
QRgb scrollingListPixel(int x, int y);
// The whole list, drawn directly.
QImage scrollingListContent(int width, int height);

// A list that another process shows in an ordinary undecorated window and
// scrolls by `step` pixels per wheel notch, as a foreign program the user
// scrolls. It reports every scroll position once the new rows are on the
// screen.
class ScrollingListClient {
public:
    // `viewport` is where the window is asked to go (desktop pixels); null on
    // failure.
    static std::unique_ptr<ScrollingListClient> spawn(QRect viewport, int contentHeight, int step);
    // The same list drawn by a small Qt program that, like an overlay scroll
    // bar, shows a thin indicator at its right edge for a moment after each
    // scroll (see overlay_list_client.cpp).
    static std::unique_ptr<ScrollingListClient> spawnWithOverlayIndicator(QRect viewport, int contentHeight,
                                                                          int step);
    ~ScrollingListClient();

    std::uint32_t window() const { return window_; }
    std::int64_t pid() const { return process_.processId(); }
    // Where the window's pixels are now, in desktop pixels.
    QRect viewportOnScreen() const;
    // Waits (bounded) until the list reports that it shows `offset`.
    bool waitForOffset(int offset, int ms = 5000);
    int offset() const { return offset_; }

private:
    ScrollingListClient() = default;
    static std::unique_ptr<ScrollingListClient> spawnClient(const char* variable, QRect viewport,
                                                            int contentHeight, int step);
    void readReports();

    QProcess process_;
    std::uint32_t window_ = 0;
    int offset_ = -1;
};

}  // namespace tolva::test
