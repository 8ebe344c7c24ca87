#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/running_application.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "support/focus_return.h"

class QWindow;

namespace tolva {

class FocusRestorer;
class IDefaultsStore;
class IWindowSystem;

// The life of a floating panel whose close button only hides it: its frame
// (the window with the window manager's decorations) is kept under a
// defaults key (saved a moment after a move or resize, and at once when it
// hides) and restored on every showing, and the program in front when it
// opened gets the focus back when it hides, unless the user has gone to
// another meanwhile. A panel left hidden a while may be let go, to be built
// again at its next showing.
class KeptPanel final : public QObject {
public:
    struct Services {
        IScheduler& scheduler;
        IDefaultsStore& defaults;
        IWindowSystem& windowSystem;
        FocusRestorer& focus;
    };

    // How much of a frame's top counts as its title bar where the window
    // manager says nothing about its decorations.
    static constexpr int kTitleStrip = 32;

    // `closeRequested` runs when the user closes the panel; the owner hides
    // it through `hide()` there, with whatever else hiding means to it.
    KeptPanel(Services services, QString frameKey, std::function<void()> closeRequested);

    // Starts following `panel` (owned by the caller; its native window
    // exists).
    void watch(QWidget* panel);

    // The stored frame, when it is at least `minimum` and still on a
    // display (a display may have gone since), moved so that its title bar
    // can be reached.
    std::optional<QRect> savedFrame(QSize minimum) const;

    // Before the hidden panel shows: puts it where its stored frame was, or
    // at the frame `fallback` when none fits, and sees after the window
    // manager's placing that the frame lands there.
    void placeForShowing(QSize minimum, const QRect& fallback);

    // The work area of the display under `pointer` (the primary one when
    // none is), where a panel without a stored frame opens.
    static QRect visibleAreaUnder(QPoint pointer);

    // `frame` moved (and shrunk to the area where larger) so that its top
    // `titleHeight` pixels lie wholly in the work area that shows most of
    // it; unchanged when they lie in one already; none when no area touches
    // the frame at all.
    static std::optional<QRect> reachableFrame(const QRect& frame, int titleHeight,
                                               const std::vector<QRect>& areas);

    // How the window manager treats a position asked for, from where it put
    // the client (`observed`, less the position asked for) and the frame's
    // `extents`: a manager puts either the client there (no shift) or its
    // frame (the client lands by the frame's left and top extents). A pixel
    // or two either way is the frame settling at its mapping, not a rule.
    static QPoint mapShiftFrom(QPoint observed, const QMargins& extents);

    // Before the panel shows: the program in front is the one to return to,
    // or the window of ours in front (a question of the video window's),
    // which some window managers (xfwm4) would not give the focus back to.
    void rememberFrontmost();

    // Stores the frame, hides the panel and hands the focus back.
    void hide();

    // How long a hidden panel is kept for a quick return.
    static constexpr double kHiddenKeepSeconds = 30;
    // Once the panel has stayed hidden for `kHiddenKeepSeconds` after a
    // `hide()`, with no window of its own (a question) still showing,
    // `drop` destroys it and the heap is trimmed; every hiding starts the
    // wait again. Its frame and what was learnt of the window manager's
    // placing stay here.
    void dropWhenLongHidden(std::function<void()> drop);

    // When another program destroys the panel's native window (the toolkit
    // would go on showing and hiding a window that no longer exists),
    // `gone` runs just after: the owner lets the panel go there, and builds
    // it again at its next showing. The focus goes back as at a hiding.
    void rebuildWhenDestroyed(std::function<void()> gone);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void panelLostFocus();
    void panelDestroyed();
    QRect currentFrame() const;
    QMargins knownExtents() const;
    void settlePlacement();
    bool anotherOwnWindowInFront() const;

    Services s_;
    QString frameKey_;
    std::function<void()> closeRequested_;
    QPointer<QWidget> panel_;
    FocusReturn focusReturn_{s_.focus};
    QPointer<QWindow> ownFront_;
    ScheduledTask frameSave_;
    bool hiding_ = false;
    std::function<void()> drop_;
    ScheduledTask dropTask_;
    std::function<void()> gone_;
    X11WindowDestroyWatch destroyWatch_;
    ScheduledTask goneTask_;

    // The placing of the last showing: the frame wanted, the client area
    // asked for, and how the window manager's own placing differed from
    // that request (i3 puts the frame, not the client, where the client
    // asked to be), learnt once and applied to later requests.
    std::optional<QRect> placing_;
    QRect requestedClient_;
    std::optional<QPoint> mapShift_;
    std::optional<QMargins> extents_;
    QElapsedTimer sinceShow_;
    int corrections_ = 0;
};

}  // namespace tolva
