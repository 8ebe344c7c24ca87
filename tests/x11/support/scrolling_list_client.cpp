/*
 * Puts a synthetic list on the screen from a separate process and lets a test follow its
 * scrolling. The parent starts its own executable again with a variable set; a static initializer
 * sees the variable and runs the xcb client instead of main. The client prints "window" and
 * "offset" lines, which the parent parses into window_ and offset_ whenever it waits. Both sides
 * compute pixels with scrollingListPixel, so a test can work out the rows that belong at a
 * reported offset.
 */
#include "scrolling_list_client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include "x11/support/x_client_window.h"

namespace tolva::test {

namespace {

constexpr const char* kClientVariable = "TOLVA_SCROLLING_LIST";
constexpr int kRowHeight = 28;

// Keeps no state and uses unsigned arithmetic that wraps, so the same pair gives the same value in
// the client process and in the test.
std::uint32_t mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// A round trip: the server answers only after it has handled the earlier requests of this
// connection, and waiting for the reply also sends out what is still buffered.
void syncWithServer(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The client: one window showing rows offset … offset + height of the list,
// scrolled by the wheel, reporting each position on stdout.
[[noreturn]] void runClient(const char* request) {
    int x = 0, y = 0, w = 0, h = 0, contentHeight = 0, step = 0;
    if (std::sscanf(request, "%d,%d,%d,%d,%d,%d", &x, &y, &w, &h, &contentHeight, &step) != 6) std::_Exit(3);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) std::_Exit(4);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    // The values must follow the order of the mask bits, the back pixmap before the event mask.
    // Without a background the server does not blank the window before the rows are drawn.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, screen->root_depth, win, screen->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    // WM_CLASS is two strings that each end in a null byte, so the size passed on is sizeof, which
    // counts both of them: 9 + 1 + 9 + 1 = 20.
    const char wmClass[] = "tolvalist\0TolvaList";
    describeTopLevel(c, win, "Scrolling List", wmClass, sizeof wmClass, x, y, w, h);
    // No decorations, so the window shows only the list.
    const xcb_atom_t motif = internAtom(c, "_MOTIF_WM_HINTS");
    const std::uint32_t motifHints[5] = {2, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, motif, motif, 32, 5, motifHints);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, nullptr);

    // The whole list is computed once; drawing then only points into it at row offset + r, which
    // needs rows stored without padding.
    std::vector<std::uint32_t> content(std::size_t(w) * std::size_t(contentHeight));
    for (int row = 0; row < contentHeight; ++row)
        for (int col = 0; col < w; ++col)
            content[std::size_t(row) * w + col] = scrollingListPixel(col, row) & 0xffffff;

    int offset = 0;
    const auto draw = [&] {
        // Splits the picture so that one request stays at about 60000 pixels, 240000 bytes, below
        // the core protocol's request limit. A width of 400 gives bands of 150 rows, so a height
        // of 500 is sent as 150, 150, 150 and 50. The max keeps the band at one row for very wide
        // windows, where a band of 0 would loop forever.
        const int band = std::max(1, 60000 / w);
        for (int r = 0; r < h; r += band) {
            const int rows = std::min(band, h - r);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, std::uint16_t(w), std::uint16_t(rows), 0,
                          std::int16_t(r), 0, screen->root_depth, std::uint32_t(w * 4 * rows),
                          reinterpret_cast<const std::uint8_t*>(&content[std::size_t(offset + r) * w]));
        }
        // The offset line printed after a draw may only appear once the server has handled the new
        // rows; this wait ensures that.
        syncWithServer(c);
    };

    xcb_map_window(c, win);
    xcb_flush(c);
    std::printf("window %u\n", win);
    std::fflush(stdout);
    // Only the first expose reports the offset, which tells the parent that the list is visible.
    // Later exposes redraw without a report, since the position has not changed.
    bool shown = false;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client; masking it off lets those count like
        // real ones.
        const std::uint8_t type = e->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            draw();
            if (!shown) {
                shown = true;
                std::printf("offset %d\n", offset);
                std::fflush(stdout);
            }
        } else if (type == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<xcb_button_press_event_t*>(e);
            // X reports the wheel as buttons: 4 is a notch up, 5 a notch down.
            if (press->detail == 4 || press->detail == 5) {
                offset += press->detail == 5 ? step : -step;
                // Stops at both ends and needs contentHeight >= h. With a content of 3000, a
                // height of 400 and a step of 60, offset 2580 goes to 2600, not 2640. A notch at
                // the end still prints its unchanged offset.
                offset = std::clamp(offset, 0, contentHeight - h);
                draw();
                std::printf("offset %d\n", offset);
                std::fflush(stdout);
            }
        }
        std::free(e);
    }
    std::_Exit(0);
}

// Runs before main when this program was started as the client.
[[maybe_unused]] const bool kClientMode = [] {
    // In the test process the variable is not set, so this yields false and main runs as usual. In
    // the child runClient never returns, and it has to manage without a QCoreApplication, because
    // main has not run.
    if (const char* request = std::getenv(kClientVariable)) runClient(request);
    return false;
}();

}  // namespace

// The order of the checks is the layering: separator, words, badge, then the tinted background.
// For y = 100 the item is 3 and inRow is 16, a row with words; y = 111 gives inRow 27, the
// separator. Coordinates must not be negative.
QRgb scrollingListPixel(int x, int y) {
    const std::uint32_t item = std::uint32_t(y / kRowHeight);
    const int inRow = y % kRowHeight;
    const std::uint32_t seed = mix(item, 17);
    if (inRow == kRowHeight - 1) return qRgb(200, 200, 204);  // separator
    // Words: runs of dark marks on the middle rows, lengths and gaps from the item.
    const int textEnd = 12 + int(seed % 260);
    if (inRow >= 8 && inRow < 20 && x >= 12 && x < textEnd) {
        const std::uint32_t glyph = mix(item * 131u + std::uint32_t(x / 7), std::uint32_t(inRow / 3));
        // Marks sit in cells 7 pixels wide. Each sixth cell stays empty as a gap between words,
        // such as x 35 to 41, where x / 7 is 5, and a cell whose two low hash bits are 0 is left
        // out too.
        if ((x / 7) % 6 != 5 && (glyph & 3) != 0) return qRgb(30 + int(glyph >> 8 & 31), 32, 40);
    }
    // A coloured badge on the right.
    const int badge = 180 + int(seed >> 9 & 63);
    // The badge starts between 180 and 243, while words can reach 270, so the two may overlap; the
    // marks win because they are tested first.
    if (inRow >= 6 && inRow < 22 && x >= badge && x < badge + 40)
        return qRgb(int(seed >> 16 & 255), int(seed >> 24 & 255), 160);
    const int tint = int(seed >> 4 & 15);
    return qRgb(245 - tint, 247 - tint / 2, 250);
}

QImage scrollingListContent(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = scrollingListPixel(x, y);
    }
    return image;
}

std::unique_ptr<ScrollingListClient> ScrollingListClient::spawn(QRect viewport, int contentHeight, int step) {
    return spawnClient(kClientVariable, viewport, contentHeight, step);
}

std::unique_ptr<ScrollingListClient> ScrollingListClient::spawnWithOverlayIndicator(QRect viewport,
                                                                                    int contentHeight,
                                                                                    int step) {
    return spawnClient(kOverlayListVariable, viewport, contentHeight, step);
}

// Every early return destroys the client object, whose destructor kills a child that is still
// running. The variable goes only into the child's environment, so the test process itself never
// turns into a client.
std::unique_ptr<ScrollingListClient> ScrollingListClient::spawnClient(const char* variable, QRect viewport,
                                                                      int contentHeight, int step) {
    std::unique_ptr<ScrollingListClient> client(new ScrollingListClient);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QStringLiteral("%1,%2,%3,%4,%5,%6")
                                                  .arg(viewport.x())
                                                  .arg(viewport.y())
                                                  .arg(viewport.width())
                                                  .arg(viewport.height())
                                                  .arg(contentHeight)
                                                  .arg(step));
    client->process_.setProcessEnvironment(env);
    client->process_.setProgram(QCoreApplication::applicationFilePath());
    client->process_.start();
    if (!client->process_.waitForStarted(5000)) return nullptr;
    QElapsedTimer timer;
    timer.start();
    // Waits for both reports: the window id, and offset 0 from the first drawing. As offset_
    // starts at -1, a list that has not been drawn yet cannot pass for one at the top.
    while (client->window_ == 0 || client->offset_ != 0) {
        if (timer.elapsed() > 5000) return nullptr;
        client->process_.waitForReadyRead(100);
        client->readReports();
    }
    return client;
}

ScrollingListClient::~ScrollingListClient() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// Takes complete lines only, so a half-received report stays buffered for the next call. When
// several offsets have arrived, the last one wins.
void ScrollingListClient::readReports() {
    while (process_.canReadLine()) {
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("window ")) window_ = line.mid(7).toUInt();
        if (line.startsWith("offset ")) offset_ = line.mid(7).toInt();
    }
}

// Compares with the latest report only: if 60 and 120 are read together, offset_ is 120 and a wait
// for 60 runs into its timeout.
bool ScrollingListClient::waitForOffset(int offset, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        readReports();
        if (offset_ == offset) return true;
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process_.waitForReadyRead(20);
    }
}

QRect ScrollingListClient::viewportOnScreen() const {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QRect result;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The geometry supplies only the size, because its position is relative to the parent,
        // which may be a window manager's frame. Translating the point (0, 0) to the root gives
        // the place on the desktop. If either reply is missing, the result stays an empty
        // rectangle.
        auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr);
        auto* at =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, root, 0, 0), nullptr);
        if (geo && at) result = QRect(at->dst_x, at->dst_y, geo->width, geo->height);
        std::free(geo);
        std::free(at);
    }
    xcb_disconnect(c);
    return result;
}

}  // namespace tolva::test
