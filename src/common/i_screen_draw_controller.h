#pragma once

#include <functional>

namespace tolva {

// Drawing over all displays.
class IScreenDrawController {
public:
    virtual ~IScreenDrawController() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setClickThrough(bool on) = 0;
    // True exactly while drawing is on (its overlay exists).
    virtual bool isActive() const = 0;
    virtual bool isClickThrough() const = 0;
    // Cancels the drawing store's delayed save and writes the drawing now.
    virtual void flushDrawing() = 0;
    // Takes the pen choices of the settings (colour, width, text size) into
    // the running drawing and its toolbar; nothing while drawing is off.
    virtual void applyPreferences() = 0;

    std::function<void()> onChange;
};

}  // namespace tolva
