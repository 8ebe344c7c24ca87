#pragma once

#include <memory>

namespace tolva {

class IFloatingPin;
class X11WindowDestroyWatch;

// What a pin tells the registry that created it.
class IPinRegistry {
public:
    virtual ~IPinRegistry() = default;

    // Closes the pin, asking first when it has unsaved annotations.
    virtual void requestClose(IFloatingPin* pin) = 0;
    virtual void pinDidFocus(IFloatingPin* pin) = 0;
    virtual void pinDidClose(IFloatingPin* pin) = 0;
    // The pin's click-through or annotation state changed at the user's
    // request.
    virtual void pinStateDidChange(IFloatingPin* pin) = 0;
    // Another program destroyed the pin's window (a tool that kills windows,
    // a crashing compositor): the pin goes as closed, keeping unsaved
    // annotations the user never chose to discard. `watch` saw it go; kept,
    // it silences the toolkit's failing requests on the dead window.
    virtual void pinWindowDestroyed(IFloatingPin* pin, std::unique_ptr<X11WindowDestroyWatch> watch) = 0;
};

}  // namespace tolva
