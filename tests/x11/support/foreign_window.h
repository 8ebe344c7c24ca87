#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

namespace tolva::test {

// A plain top-level window owned by another process (this test program run
// again in a client mode), so that the window manager and our code see a
// foreign application with its own pid, WM_CLASS "TolvaForeign" and title.
class ForeignWindow {
public:
    // Starts the client and waits until its window is mapped; null on failure.
    // A `minimumSize` that is not empty goes into the window's size hints,
    // and so does a `sizeIncrement` (a terminal's cell).
    static std::unique_ptr<ForeignWindow> spawn(const QString& title,
                                                QRect geometry = QRect(200, 200, 400, 300),
                                                QSize minimumSize = QSize(), QSize sizeIncrement = QSize());
    ~ForeignWindow();

    std::uint32_t window() const { return window_; }
    std::int64_t pid() const { return process_.processId(); }
    // How many key presses the window has received so far.
    int keyPresses();
    // Ends the client process (its window goes with it).
    void quit();

private:
    ForeignWindow() = default;
    QProcess process_;
    std::uint32_t window_ = 0;
    int keyPresses_ = 0;
};

// Runs Qt's events until `condition` holds or `ms` milliseconds pass.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000);

// The window named by the root's _NET_ACTIVE_WINDOW (0 when none), and the
// window holding the X input focus.
std::uint32_t activeWindow();
std::uint32_t inputFocusWindow();

// Asks the window manager to activate `window` as a user would (xdotool).
bool activateWithXdotool(std::uint32_t window);

}  // namespace tolva::test
