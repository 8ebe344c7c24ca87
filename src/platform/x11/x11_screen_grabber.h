#pragma once

#include <functional>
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
//   the other windows' own pixmaps over the desktop background and laid
//   over one grab of the rest (the whole monitor is composed when ours cover
//   most of it), so our windows never appear in the image and are never
//   hidden for it, and a toast costs only its own area. The pixmaps are kept
//   (Composite's automatic redirection) only for the foreign windows under
//   windows of ours, and only while ours are shown: without a window of ours
//   no window is redirected, and nothing is copied twice on its way to the
//   screen. A compositing manager keeps every window's pixmap itself;
// - where a compositing manager paints the desktop itself (no wallpaper
//   pixmap on the root), the pixels under our windows are known only to it:
//   ours turn fully see-through (_NET_WM_WINDOW_OPACITY) for that one grab
//   and come back at once, never painted black; where that compositor draws
//   the shadow of a frame whatever the window's opacity (mutter), our
//   decorated windows also lose their frames for the grab (and are put back
//   where they were, as large as they were), so that no shadow is left;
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
    // Lets go of this process's side of the segment monitor images are read
    // into too, unless an image still lives in it: after a long quiet spell,
    // when the next grab may be far off. The server keeps its own mapping of
    // it (its pages in place, written by a read at no cost of fresh memory)
    // until releaseServerBuffers(): the next grab attaches it here again and
    // the server reads the screen into pages it has in place, as fast as
    // into a segment kept whole. Safe on any thread.
    void releaseAllBuffers();
    // After a longer quiet spell, gives back the server's side of that
    // segment but its first few MiB (within what an idle program may cost
    // the server): a read after any quiet spell then finds that much in
    // place instead of a page fault a page. The whole segment goes only
    // where its pages cannot be given back in part. Safe on any thread.
    void releaseServerBuffers();
    // Calls `gone` (on any thread) whenever a monitor image handed out in
    // place goes: the quiet spell after which releaseAllBuffers() is due
    // starts then.
    void setOnImageGone(std::function<void()> gone);
    // Makes the segment monitor images are read into, with every page of it
    // taken by both this process and the server (a read of each monitor in
    // bands), so that the first grab costs what a later one does instead of
    // a page fault per page on both sides. It goes as releaseAllBuffers()
    // says. Blocks like a grab; safe on any thread.
    void prepareAhead() override;
    // Marks `window` as one of ours that no grab reads around in advance
    // (such as a snip overlay, shown over a frozen image): its showing
    // redirects nothing under it (a display-sized overlay would redirect
    // every window). A grab while it is shown still leaves it out.
    void drawStraightToScreen(std::uint32_t window);
    // Keeps the foreign windows under ours readable: `ownWindows` are our
    // shown windows, `arriving` (device pixels; may be empty) one about to be
    // mapped (`arrivingWindow`), whose place is made readable before it
    // covers anything. Lets go of the windows no longer under any of ours.
    // Safe on any thread.
    void keepReadableUnder(const std::vector<std::uint32_t>& ownWindows, QRect arriving = {},
                           std::uint32_t arrivingWindow = 0);
    // How many foreign windows are redirected now.
    std::size_t redirectedWindowCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tolva
