#pragma once

#include <functional>

#include <QUrl>

namespace tolva {

// Owner of the floating video window.
class IMediaController {
public:
    virtual ~IMediaController() = default;

    virtual void toggle() = 0;
    virtual void toggleVisibility() = 0;
    // Accepted only when the link is a usable web link.
    virtual void open(const QUrl& url) = 0;
    virtual void openLast() = 0;
    virtual void promptForURL() = 0;

    // The window's state; all false while there is no window.
    virtual bool hasWindow() const = 0;
    virtual bool isWindowVisible() const = 0;
    virtual bool isClickThrough() const = 0;
    virtual bool isSlidOff() const = 0;
    // The window has the keyboard focus.
    virtual bool isWindowKey() const = 0;
    virtual void show(bool activate) = 0;
    virtual void setClickThrough(bool on) = 0;
    virtual void hideTemporarily() = 0;
    virtual void reveal(bool activate) = 0;
    virtual void makeInteractive() = 0;
    virtual void closeWindow() = 0;

    std::function<void()> onChange;
};

}  // namespace tolva
