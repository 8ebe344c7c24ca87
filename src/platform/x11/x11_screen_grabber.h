#pragma once

#include <memory>

#include "core/image_buffer_pool.h"
#include "platform/screen_grabber.h"

namespace tolva {

// Screenshots on X11 (the images of whole monitors in buffers of `pool` when
// one is given, which must outlive the grabber), on a connection of its own (so that it can run off the
// GUI thread):
// - monitors are the RandR monitors, identified by displayIdForName();
// - a monitor with none of our windows on it is read with one MIT-SHM
//   GetImage into a reused segment (plain GetImage without SHM); a whole
//   monitor's image is handed out in place, in that segment, which is used
//   again once every image of it is gone;
// - where one of our windows covers a monitor, that part is composed from
//   the other windows' own pixmaps (Composite, with every top-level window
//   redirected automatically for the grabber's lifetime) over the desktop
//   background and laid over one grab of the rest (the whole monitor is
//   composed when ours cover most of it), so our windows never appear in the
//   image and are never hidden for it, and a toast costs only its own area;
// - a window of ours counts where it is a top-level window or one the window
//   manager framed; one embedded into another program's window (a tray
//   icon) leaves that program's window in the picture;
// - without Composite our windows on that monitor are unmapped for the grab
//   and mapped again, with a bounded wait for the others to repaint;
// - the cursor comes from XFixes when asked for.
class X11ScreenGrabber final : public IScreenGrabber {
public:
    // Connects to `display` (nullptr: $DISPLAY). Without a connection the
    // grabber reports no access.
    explicit X11ScreenGrabber(const char* display = nullptr, ImageBufferPool* pool = nullptr);
    ~X11ScreenGrabber() override;
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    bool hasAccess() const override;
    std::vector<GrabMonitor> monitors() override;
    GrabOutcome grabMonitors(const GrabRequest& request) override;
    WindowGrabOutcome grabWindow(std::uint32_t window) override;

    // Plain GetImage even where MIT-SHM works (the baseline of benchmarks).
    void setSharedMemoryEnabled(bool enabled);
    bool usesSharedMemory() const;
    bool hasComposite() const;
    // Detaches the shared-memory segments kept for the next grab but the one
    // monitor images are read into (one screen's worth, kept so that a grab
    // after a quiet spell costs no fresh memory). Safe on any thread.
    void releaseBuffers();
    // Takes `window` (one of ours that no grab reads, such as a snip overlay)
    // out of the redirection that keeps every other top-level window
    // readable: it is drawn straight to the screen, and the server never
    // makes it a display-sized buffer of its own, which it would make afresh
    // each time the window grows back from its rest. Before the window is
    // first mapped; nothing without Composite.
    void drawStraightToScreen(std::uint32_t window);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tolva
