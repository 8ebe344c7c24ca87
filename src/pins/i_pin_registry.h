#pragma once

namespace tolva {

class IFloatingPin;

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
};

}  // namespace tolva
