/*
 * Simulates moving and resizing windows on a map from window id to frame. Each setter logs the
 * call, looks the window up, builds the full frame asked for and hands it to land(), which stores
 * it and lets the test's hook adjust it. Reads then return what landed, which may differ from what
 * was asked. The waiting methods return at once and only leave a log line, so a test can check the
 * order of writes and waits.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QRectF>

#include "platform/window_mover.h"

namespace tolva {

// Windows held in memory for unit tests. A write applies at once unless the
// test's `respond` hook changes what lands; every call is logged ("pos
// x,y", "size w,h", "frame x,y w,h", "wait", "settle").
class FakeWindowMover final : public IWindowMover {
public:
    struct Window {
        QRectF frame;  // window-list space
        // Affects position() and size() only; writes to an unreadable window still land.
        bool readable = true;
        // When false the setters return false and leave the frame alone, yet isMovable() still
        // answers true.
        bool acceptsWrites = true;
        QSizeF increments{1, 1};
    };

    bool windowManagerRuns = true;
    std::map<std::uint32_t, Window> windows;
    std::vector<std::string> log;
    // Called after each accepted write with the window and what it asked for;
    // may change the frame that landed.
    std::function<void(std::uint32_t, Window&, const QRectF& asked)> respond;

    bool canMoveWindows() override { return windowManagerRuns; }
    bool isMovable(std::uint32_t window) override { return windows.count(window) > 0; }
    std::optional<QPointF> position(std::uint32_t window) override {
        const Window* w = find(window);
        if (!w || !w->readable) return std::nullopt;
        return w->frame.topLeft();
    }
    std::optional<QSizeF> size(std::uint32_t window) override {
        const Window* w = find(window);
        if (!w || !w->readable) return std::nullopt;
        return w->frame.size();
    }
    bool setPosition(std::uint32_t window, QPointF p) override {
        // Logged before the lookup, so refused writes show up too. int() drops the fraction: 10.7
        // is logged as 10, while the frame keeps 10.7.
        log.push_back("pos " + std::to_string(int(p.x())) + "," + std::to_string(int(p.y())));
        Window* w = find(window);
        if (!w || !w->acceptsWrites) return false;
        QRectF asked = w->frame;
        // Moves the whole rectangle, so the size stays; setSize() in turn keeps the top left
        // corner.
        asked.moveTopLeft(p);
        land(window, *w, asked);
        return true;
    }
    bool setSize(std::uint32_t window, QSizeF s) override {
        log.push_back("size " + std::to_string(int(s.width())) + "," + std::to_string(int(s.height())));
        Window* w = find(window);
        if (!w || !w->acceptsWrites) return false;
        QRectF asked = w->frame;
        asked.setSize(s);
        land(window, *w, asked);
        return true;
    }
    bool setFrame(std::uint32_t window, QRectF f) override {
        log.push_back("frame " + std::to_string(int(f.x())) + "," + std::to_string(int(f.y())) + " " +
                      std::to_string(int(f.width())) + "," + std::to_string(int(f.height())));
        Window* w = find(window);
        if (!w || !w->acceptsWrites) return false;
        land(window, *w, f);
        return true;
    }
    void waitForChange(std::uint32_t, int) override { log.push_back("wait"); }
    void waitUntilSettled(std::uint32_t, int, int) override { log.push_back("settle"); }
    QSizeF resizeIncrements(std::uint32_t window) override {
        const Window* w = find(window);
        // An unknown window gets steps of one pixel, the same as the default of a known one.
        return w ? w->increments : QSizeF(1, 1);
    }

    // Matches at the start of a line only: "pos" counts every position write, and "pos 1" counts
    // both "pos 1,5" and "pos 10,5".
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }

private:
    Window* find(std::uint32_t window) {
        const auto it = windows.find(window);
        return it == windows.end() ? nullptr : &it->second;
    }
    // The frame is stored before the hook runs, so the hook sees the asked frame in place and
    // overwrites only what should differ. The setter returns true whatever the hook does.
    void land(std::uint32_t id, Window& w, const QRectF& asked) {
        w.frame = asked;
        if (respond) respond(id, w, asked);
    }
};

}  // namespace tolva
