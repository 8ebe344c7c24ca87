#pragma once

#include <memory>

#include "platform/screen_grabber.h"

namespace tolva {

// Screenshots on X11, on a connection of its own (so that it can run off the
// GUI thread):
// - monitors are the RandR monitors, identified by displayIdForName();
// - a monitor with none of our windows on it is read with one MIT-SHM
//   GetImage into a reused segment (plain GetImage without SHM);
// - a monitor that shows one of our windows is composed from the other
//   windows' own pixmaps (Composite, with every top-level window redirected
//   automatically for the grabber's lifetime) over the desktop background, so
//   our windows never appear in the image and are never hidden for it;
// - without Composite our windows on that monitor are unmapped for the grab
//   and mapped again, with a bounded wait for the others to repaint;
// - the cursor comes from XFixes when asked for.
class X11ScreenGrabber final : public IScreenGrabber {
public:
    // Connects to `display` (nullptr: $DISPLAY). Without a connection the
    // grabber reports no access.
    explicit X11ScreenGrabber(const char* display = nullptr);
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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tolva
