#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

namespace tolva {

// Tells when another client (`xdotool windowclose`, a tool that kills
// windows) destroys the native window of one of our top-level windows
// behind the toolkit's back. Qt does not notice: the widget stays "shown"
// over a window id that no longer exists, and showing it again maps
// nothing. The owner then tears the widget down with `discard()` and builds
// it again. Does nothing off X11.
class X11WindowDestroyWatch final : private QAbstractNativeEventFilter {
public:
    X11WindowDestroyWatch() = default;
    ~X11WindowDestroyWatch() override;
    X11WindowDestroyWatch(const X11WindowDestroyWatch&) = delete;
    X11WindowDestroyWatch& operator=(const X11WindowDestroyWatch&) = delete;

    // Starts following `window` (its native window exists); `destroyed`
    // runs once the server says it is gone, from the toolkit's event
    // handling (the owner defers what it does).
    void watch(QWindow* window, std::function<void()> destroyed);
    // Whether the window followed was destroyed from outside.
    bool isDestroyed() const { return destroyed_; }

    // Runs `teardown` (which deletes the window whose native window is
    // gone): the toolkit's requests on the dead window fail, and those
    // failures are dropped rather than warned of.
    void discard(const std::function<void()>& teardown);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void install();

    QPointer<QWindow> window_;
    std::uint32_t id_ = 0;
    std::function<void()> onDestroyed_;
    bool destroyed_ = false;
    bool installed_ = false;
    // Windows destroyed from outside: the failures of the toolkit's later
    // requests on them are dropped. Sequence numbers of the requests sent
    // while a teardown ran, whose failures are dropped too.
    std::set<std::uint32_t> dead_;
    struct Span {
        std::uint16_t first;
        std::uint16_t last;
    };
    std::vector<Span> teardowns_;
};

}  // namespace tolva
