#pragma once

#include <functional>

#include "support/alert.h"

class QWidget;

namespace tolva {

// Alerts shown as sheets: window-modal on one window, answered later.
class IPinSheets {
public:
    virtual ~IPinSheets() = default;

    // A sheet (any window-modal dialog) is attached to `window` now.
    virtual bool hasSheet(QWidget* window) const = 0;
    // Shows the alert window-modal on `window` and returns at once; `done`
    // gets the chosen button's response (Alert::kFirstButton and on) exactly
    // once. Return chooses the button at `defaultButton`.
    virtual void present(QWidget* window, const Alert& alert, int defaultButton, std::function<void(int)> done) = 0;
    // Ends every sheet on `window` as cancelled.
    virtual void endSheets(QWidget* window) = 0;
};

}  // namespace tolva
