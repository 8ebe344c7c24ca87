#pragma once

#include "pins/pin_toolbar_action.h"

namespace tolva {

class PinToolbarView;

// The owner of a pin toolbar (the floating pin), which carries out its
// commands: the toolbar never acts on the pin itself.
class PinToolbarDelegate {
public:
    virtual ~PinToolbarDelegate() = default;

    virtual void toolbarDidPerform(PinToolbarView* toolbar, const PinToolbarAction& action) = 0;
};

}  // namespace tolva
