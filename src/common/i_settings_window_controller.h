#pragma once

namespace tolva {

class ISettingsWindowController {
public:
    virtual ~ISettingsWindowController() = default;
    virtual void show() = 0;
};

}  // namespace tolva
