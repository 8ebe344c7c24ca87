#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/rect.h"
#include "platform/display_list.h"
#include "platform/scheduler.h"
#include "platform/screen_grabber.h"
#include "platform/screen_space.h"
#include "platform/x11/x11_window_destroy_watch.h"

namespace tolva {

class SelectionOverlayWindow;

// Overlay windows kept parked between snips. A window as large as a display
// comes with a drawing buffer as large as the display, which costs more to
// get fresh than to fill; the next overlay on the same display takes the
// kept window instead. Windows not taken again within `keepSeconds` rest
// (shrunk to a pixel, see SelectionOverlayWindow::rest), so an idle program
// gives that memory back but keeps the windows, which cost far more to make
// anew than their buffers. At most `kMostKept` are kept; the oldest go first
// (a display that moved leaves its window behind).
class OverlayWindowShelf {
public:
    static constexpr double kKeepSeconds = 8;
    static constexpr std::size_t kMostKept = 6;

    // `prepare` is given every window the shelf makes, before it is first
    // shown (the platform's treatment of display-sized windows of ours).
    using Prepare = std::function<void(SelectionOverlayWindow&)>;
    // `mark`, when given, gives a lent window's GrabShade entry what its
    // overlay's first paint draws over the darkened screen, for an overlay
    // that takes window clicks or not (its mark, with its place, and what it
    // draws at the pointer). It is asked for both once the windows are made
    // ahead, so that what takes long the first time is done by then.
    using Mark = std::function<void(const SelectionOverlayWindow& window, bool allowsWindowClick,
                                    GrabShade::Window& lent)>;
    // `blended`, when given, tells whether a compositing manager draws our
    // windows now (asked at every lending): a lent window grows its drawing
    // buffer ahead of its paint only where none does.
    using Blended = std::function<bool()>;
    explicit OverlayWindowShelf(IScheduler& scheduler, double keepSeconds = kKeepSeconds,
                                Prepare prepare = {}, Mark mark = {}, Blended blended = {});
    ~OverlayWindowShelf();
    OverlayWindowShelf(const OverlayWindowShelf&) = delete;
    OverlayWindowShelf& operator=(const OverlayWindowShelf&) = delete;

    // A kept window placed exactly where a new one for `displayFrame` would
    // be, or a new window. The caller owns it until it puts it back.
    SelectionOverlayWindow* take(const Rect& displayFrame, const ScreenSpace& space);
    // Keeps a hidden window whose content view has been taken out.
    void put(SelectionOverlayWindow* window);
    // `afterSeconds` from now, on a quiet turn of the event loop, makes a
    // resting window for every display of `displays` that has none kept, so
    // that the first snip finds its windows made as a later one does (making
    // a display-sized window of ours costs far more than bringing one back),
    // and has their marks made (drawing text the first time loads fonts,
    // which would hold up the first snip's capture).
    // A resting window holds no display-sized buffer; `displays` must outlive
    // the shelf.
    void prepareAhead(double afterSeconds, const IDisplayList& displays);
    // Lends the kept windows of every display of `displays` to a capture
    // that brings them to the screen before it reads it and has the server
    // darken them after (GrabShade), so that the frozen screen shows the
    // moment the server has read it. Nothing when a display has no kept
    // window or one is still lent. Lent windows neither rest nor go; take()
    // hands one out ready to be painted once the capture did its part.
    // Each window carries its mark for an overlay that takes window clicks
    // or not. A resting window lent grows its drawing buffer on the next turn
    // of the event loop, once the capture is under way (see
    // SelectionOverlayWindow::prepareDrawingBuffer).
    std::shared_ptr<GrabShade> lendForShade(const IDisplayList& displays, double alpha,
                                            bool allowsWindowClick = false);
    // Ends a lending once its capture has answered: windows it brought to
    // the screen that no overlay took go off the screen again.
    void endLending(const std::shared_ptr<GrabShade>& shade);
    bool isLent(const SelectionOverlayWindow* window) const;

    // Lets every kept window rest now.
    void rest();
    // Deletes every kept window now.
    void clear();

    std::size_t keptCount() const { return kept_.size(); }
    const std::vector<SelectionOverlayWindow*>& kept() const { return kept_; }

private:
    // A new window, followed from now on.
    SelectionOverlayWindow* make(const Rect& displayFrame, const ScreenSpace& space);
    // Whether another program destroyed the window's native window: the
    // toolkit would go on showing a window that no longer exists.
    bool isDestroyed(const SelectionOverlayWindow* window) const;
    // Deletes a window whose native window another program destroyed.
    void dropDestroyed(SelectionOverlayWindow* window);

    std::vector<SelectionOverlayWindow*> kept_;
    struct Lent {
        SelectionOverlayWindow* window;
        std::shared_ptr<GrabShade> shade;
    };
    std::vector<Lent> lent_;
    ScheduledTask release_;
    ScheduledTask ahead_;
    ScheduledTask grow_;
    double keepSeconds_;
    Prepare prepare_;
    Mark mark_;
    Blended blended_;
    // The windows made, each with the watch on its native window; the
    // watches of destroyed windows stay, so that the toolkit's failing
    // requests on them stay quiet.
    std::map<const SelectionOverlayWindow*, std::unique_ptr<X11WindowDestroyWatch>> watches_;
    std::vector<std::unique_ptr<X11WindowDestroyWatch>> lostWindows_;
};

}  // namespace tolva
