#pragma once

#include <memory>

#include <QWidget>

#include "core/rect.h"
#include "platform/linux/memory_return.h"
#include "platform/screen_grabber.h"
#include "platform/screen_space.h"

namespace tolva {

// A borderless window that covers one display exactly, above every other
// window (override-redirect, raised on show), for the overlays that pick a
// region or a place on the screen. It never takes the focus from other
// applications: while it is the key window it holds the keyboard grab.
class SelectionOverlayWindow : public QWidget {
    Q_OBJECT
public:
    // `displayFrame` in model space, placed on the desktop through `space`.
    // A `translucent` window lets the desktop show where its view paints
    // nothing (it needs a compositing manager); the choice is made with the
    // native window, which the constructor creates.
    SelectionOverlayWindow(const Rect& displayFrame, const ScreenSpace& space, bool translucent = false);
    ~SelectionOverlayWindow() override;

    // The view that fills the window; the window owns it.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }
    // Lets go of the view without deleting it (the caller deletes it, e.g.
    // later, when this runs inside one of its handlers) and answers it.
    QWidget* takeContentView();

    // Raises the window and sends every key to it (a keyboard grab on the
    // display server) until another overlay window becomes key or it closes.
    void makeKeyAndOrderFront();
    bool isKey() const { return key_; }
    // Gives the keyboard back.
    void resignKey();
    // Shows the window above everything else without making it key.
    void orderFront();

    // Takes the window off every display while it stays mapped, so that the
    // display server keeps the storage of its contents for the next use
    // (mapping a display-sized window anew costs the server a fresh buffer
    // of that size, tens of megabytes of page faults on 4K displays). Gives
    // the keyboard back; nothing is painted while it is parked.
    // orderFront() paints the current content and brings it back to its
    // place (drawn straight to the screen, it comes back as the screen
    // under it darkened, see setScreenShade).
    void park();
    bool isParked() const { return parked_; }
    // While parked: shrinks the window to a pixel, so that the server and
    // this process give back its display-sized buffers while the window
    // itself (cheap to keep, costly to make) stays. orderFront() gives it
    // its full size again, still off the desktop, before it comes back.
    void rest();
    bool isResting() const { return resting_; }
    // Maps a window never shown yet straight into its rest (parked, a pixel
    // large), so that its first orderFront() is a return from rest.
    void showResting();
    // The view paints the frozen screen under `alpha` of black. A window
    // coming back from parking or its rest then shows at once the screen under it with
    // that shade, darkened by the display server, and the view's own first
    // paint follows (the frozen screen is what the screen showed a moment
    // before); where the server cannot (a compositing manager runs), the
    // view paints first as usual. 0: always paint first.
    void setScreenShade(double alpha) { screenShade_ = alpha; }
    // Where the window covers its display, parked or not.
    QRect home() const { return home_; }
    // The same in the display server's pixels.
    QRect nativeHome() const;
    // Device pixels per point on the display it covers (a parked window may
    // sit on another screen meanwhile).
    double homeDevicePixelRatio() const;
    // While parked: a capture brought the window to its place and had the
    // server darken what it shows (the screen under it) before anything
    // painted it, so the next orderFront() only paints the view.
    void arrivedShaded() { shadedArrival_ = true; }
    // While parked: a capture brought the window to its place and nobody
    // showed an overlay in it; it goes off the screen again.
    void leaveAfterShade();
    // While resting and lent to `shade`'s capture: grows the drawing buffer
    // to the display's size now and gives it its memory on threads of its
    // own once the server has read the screen (they would slow the read),
    // so that the first paint after a quiet spell does not wait for a
    // display of fresh pages.
    void prepareDrawingBuffer(std::shared_ptr<GrabShade> shade);
    // A resting window lent to a capture that no overlay took: its grown
    // buffer goes again (leaveAfterShade does it too).
    void releasePreparedBuffer();
    // Gives a drawing buffer that is new since the last call (the window
    // grew back from its rest, or is new) all its memory at once. The
    // content view calls it as it paints, when the buffer exists.
    void populateDrawingBuffer();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QPoint parkedPlace(QSize size);
    QRect contentRect() const;
    bool returnShaded();
    void endExposeWait();
    void enableUpdates();
    void finishPopulating();
    // How long a window back from its rest waits for the server's expose
    // before it paints anyway.
    static constexpr int kExposeWaitMs = 250;

    Rect displayFrame_;
    QRect home_;
    QWidget* content_ = nullptr;
    bool key_ = false;
    bool parked_ = false;
    bool resting_ = false;
    double screenShade_ = 0;
    bool awaitingExpose_ = false;
    bool shadedArrival_ = false;
    const void* populatedBuffer_ = nullptr;
    MemoryReturn::PopulateAside populating_;
    std::shared_ptr<GrabShade> populatingAfter_;
};

}  // namespace tolva
