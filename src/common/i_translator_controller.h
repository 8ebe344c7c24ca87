#pragma once

#include <functional>

namespace tolva {

// The floating translator window.
class ITranslatorController {
public:
    virtual ~ITranslatorController() = default;
    virtual void show() = 0;
    // Pushes the settings' source and target languages into the translator.
    virtual void applyDefaults() = 0;
    virtual bool isPanelVisible() const = 0;

    std::function<void()> onChange;
};

}  // namespace tolva
