#pragma once

#include "platform/display_list.h"

namespace tolva {

// Displays set by the test; setting them reports a change.
class FakeDisplayList final : public IDisplayList {
    Q_OBJECT
public:
    using IDisplayList::IDisplayList;

    std::vector<DisplayGeometry> displays() const override { return displays_; }
    ScreenSpace screenSpace() const override { return space_; }
    void setDisplays(std::vector<DisplayGeometry> displays) {
        displays_ = std::move(displays);
        emit changed();
    }
    // Where the primary display lies on the desktop (default: a 1000 x 1000
    // display at the desktop's origin).
    void setScreenSpace(ScreenSpace space) { space_ = space; }

private:
    std::vector<DisplayGeometry> displays_;
    ScreenSpace space_{QRect(0, 0, 1000, 1000)};
};

}  // namespace tolva
