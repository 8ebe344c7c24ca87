#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

namespace tolva {

// One monitor as the display server lists it, in desktop pixels.
struct GrabMonitor {
    std::uint32_t id = 0;  // displayIdForName(name)
    QString name;
    QRect geometry;
    bool primary = false;
};

// Windows of ours, each parked off the screen, drawn straight to it and
// without a background, that a grab of whole monitors brings to their places
// before it reads them and darkens after: on the screen they show at once
// what the screen showed, darkened by `alpha` of black, while the images
// are read undarkened. Nothing is done where a compositing manager draws the
// windows (they would not show the screen under them).
struct GrabShade {
    // Premultiplied ARGB laid over the darkened screen with its top-left at
    // `at` (device pixels in the window), repeated across `tiled` from there
    // where that is larger than the image.
    struct Piece {
        QImage image;
        QPoint at;
        QSize tiled;
    };
    struct Window {
        std::uint32_t id = 0;
        QRect place;  // device pixels
        // Laid over the darkening with its top-left at `markAt` (device
        // pixels in the window), in the same go: what the window's own first
        // paint draws over the darkened screen (the snip overlay's hint), so
        // that its first frame is whole before that paint lands. Premultiplied
        // ARGB; may be null.
        QImage mark;
        QPoint markAt;
        // What that paint draws where the pointer is (the snip overlay's
        // crosshair), laid under `mark`: asked on the grab's thread with the
        // pointer's place in the window (device pixels), and only while the
        // pointer is in it. May be empty.
        std::function<std::vector<Piece>(QPoint pointer)> atPointer;
    };
    std::vector<Window> windows;
    double alpha = 0;
    // Set by the grab once the windows are at their places and darkened.
    std::atomic<bool> done{false};
    // Set once the server has read the screen (or the grab ended without),
    // and by whoever stops waiting for it: work that would slow the server's
    // read waits for it (waitRead).
    void markRead() {
        read.store(true);
        read.notify_all();
    }
    void waitRead() const { read.wait(false); }

private:
    std::atomic<bool> read{false};
};

struct GrabRequest {
    // Only these monitors; absent means every monitor.
    std::optional<std::set<std::uint32_t>> ids;
    bool includeCursor = false;
    // The windows of this process that must not appear in the images (native
    // window ids of its visible top-level windows).
    std::vector<std::uint32_t> ownWindows;
    // Only this part of each monitor: given the monitor's size in pixels, the
    // rectangle to read (origin at the monitor's top-left pixel). The image
    // is then just that part, in a buffer of its own; a part outside the
    // monitor gives a null image. Absent: the whole monitor.
    std::function<QRect(QSize monitorPixels)> part;
    // Brought to the screen and darkened around the read (whole monitors
    // only); may be null.
    std::shared_ptr<GrabShade> shade;
};

struct GrabbedMonitor {
    std::uint32_t id = 0;
    QImage image;  // the monitor's pixels, Format_RGB32
};

struct MonitorGrabFailure {
    std::uint32_t id = 0;
    QString description;
};

// The result of one pass over the monitors. `error` is set when the pass
// itself failed (the monitor list could not be read, the connection is gone);
// a single monitor that fails is listed in `failures` and the others go on.
struct GrabOutcome {
    std::vector<GrabbedMonitor> images;  // in the server's monitor order
    std::vector<MonitorGrabFailure> failures;
    std::optional<QString> error;
    bool noMonitors = false;  // no monitor matched the request
};

struct WindowGrabOutcome {
    enum class Status { ok, windowUnavailable, failed };
    Status status = Status::failed;
    QImage image;         // the window with its frame, device pixels
    QRect geometry;       // where it lies on the desktop, device pixels
    QString description;  // for `failed`
};

// Takes screenshots of whole monitors and of single windows. Calls block and
// may run on any thread (never the GUI thread); an implementation serialises
// them itself.
class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;

    // False when the display server cannot be captured at all (no X11
    // connection, e.g. a Wayland session).
    virtual bool hasAccess() const = 0;
    virtual std::vector<GrabMonitor> monitors() = 0;
    virtual GrabOutcome grabMonitors(const GrabRequest& request) = 0;
    virtual WindowGrabOutcome grabWindow(std::uint32_t window) = 0;
    // Gets ready ahead what the first grab would otherwise make then (its
    // memory); nothing by default.
    virtual void prepareAhead() {}
};

}  // namespace tolva
