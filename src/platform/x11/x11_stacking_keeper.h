#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QObject>

#include "platform/x11/x11_connection.h"

class QSocketNotifier;

namespace tolva {

// Keeps our windows that float above the others (pins, panels, alerts, the
// toast: those that stay on top) above the windows of other programs where
// the window manager does not keep them there itself (i3 ignores
// _NET_WM_STATE_ABOVE and raises a floating window above ours when it takes
// the focus). Whenever the stacking of the screen's top-level windows
// changes and a plain window of another program lies above one of ours,
// ours go back on top in their own order, without taking the focus. Windows
// of other programs that stay on top themselves, full-screen windows,
// docks, menus and other unmanaged windows are left above. Does nothing off
// X11. The stacking is watched only while such a window of ours is on the
// desktop.
class X11StackingKeeper final : public QObject {
public:
    X11StackingKeeper();
    ~X11StackingKeeper() override;
    X11StackingKeeper(const X11StackingKeeper&) = delete;
    X11StackingKeeper& operator=(const X11StackingKeeper&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void updateWatch();
    void readEvents();
    void scheduleCheck();
    void check();
    bool isPlainWindowOfAnother(std::uint32_t topLevel);
    std::uint32_t clientIn(std::uint32_t topLevel, int depth);
    std::uint32_t topLevelOf(std::uint32_t window);
    void raise(std::uint32_t topLevel, std::uint32_t client);
    std::vector<std::uint32_t> atoms(std::uint32_t window, const char* property);
    std::uint32_t atom(const char* name) { return atoms_.atom(connection_.get(), name); }

    LazyX11Connection connection_;
    X11AtomCache atoms_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool checkPending_ = false;
    bool watchUpdatePending_ = false;
    bool watching_ = false;
    // Raising again and again means something else lowers ours each time:
    // then ours stay where they are for a while, rather than fight.
    QElapsedTimer raiseWindow_;
    int raisesInWindow_ = 0;
    bool gaveUpLogged_ = false;
};

}  // namespace tolva
