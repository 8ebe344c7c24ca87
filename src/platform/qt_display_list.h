#pragma once

#include "platform/display_list.h"

class QScreen;

namespace tolva {

// The displays from Qt's screen list: ids from the screens' names (the RandR
// monitor names), frames through ScreenSpace, the scale from the device pixel
// ratio.
class QtDisplayList final : public IDisplayList {
    Q_OBJECT
public:
    explicit QtDisplayList(QObject* parent = nullptr);

    std::vector<DisplayGeometry> displays() const override;
    std::vector<Rect> frames() const override;
    ScreenSpace screenSpace() const override { return ScreenSpace::current(); }

private:
    void watch(QScreen* screen);
};

}  // namespace tolva
