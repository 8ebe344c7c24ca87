#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QRect>
#include <QWindow>

namespace tolva {

// A window of one of our helper processes that sits inside one of our own
// top-level windows (the helper made it a child of ours): where it shows,
// which of its parts take the pointer, and the keyboard focus. While the
// focus is inside it, our own window stays the active one, as when the
// focus is on any widget of ours. Nothing happens off X11.
class X11EmbeddedWindow final : public QAbstractNativeEventFilter {
public:
    X11EmbeddedWindow(std::uint32_t window, QWindow* host);
    ~X11EmbeddedWindow() override;
    X11EmbeddedWindow(const X11EmbeddedWindow&) = delete;
    X11EmbeddedWindow& operator=(const X11EmbeddedWindow&) = delete;

    std::uint32_t window() const { return window_; }

    // `rect` in the host's native pixels; hidden windows are unmapped.
    void place(const QRect& rect, bool visible);
    // The parts of the window (its own native pixels) that take the pointer;
    // elsewhere the pointer falls through to the host. Empty: all of it.
    void setPointerArea(const std::vector<QRect>& rects);
    // The keyboard goes to the embedded window while it shows; back to the
    // host window.
    void takeFocus();
    void returnFocus();
    bool hasFocus() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t window_;
    QPointer<QWindow> host_;
    QRect placed_;
    bool mapped_ = false;
    bool placedOnce_ = false;
};

}  // namespace tolva
