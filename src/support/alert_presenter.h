#pragma once

#include "support/alert.h"

namespace tolva {

// Brings the program forward, shows the alert above other windows with the
// keyboard focus, and waits in a modal loop for the answer.
class IAlertPresenter {
public:
    virtual ~IAlertPresenter() = default;
    // The response of the chosen button (Alert::kFirstButton and on).
    virtual int run(const Alert& alert) = 0;
    // The same with a text field under the text; `field.text` holds what the
    // user left in it when the alert ends.
    virtual int runWithTextField(const Alert& alert, AlertTextField& field) = 0;
};

}  // namespace tolva
