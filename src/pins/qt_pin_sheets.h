#pragma once

#include "pins/i_pin_sheets.h"

namespace tolva {

// Sheets as window-modal message boxes opened with open(): the pin's window
// stays where it is and refuses input until the box is answered.
class QtPinSheets final : public IPinSheets {
public:
    bool hasSheet(QWidget* window) const override;
    void present(QWidget* window, const Alert& alert, int defaultButton, std::function<void(int)> done) override;
    void endSheets(QWidget* window) override;
};

}  // namespace tolva
