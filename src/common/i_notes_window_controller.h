#pragma once

#include <functional>

namespace tolva {

// The floating notepad and its store.
class INotesWindowController {
public:
    virtual ~INotesWindowController() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void applyPreferences() = 0;
    virtual bool isPanelVisible() const = 0;
    // Cancels the note's delayed save and writes it now.
    virtual void flushNote() = 0;

    std::function<void()> onChange;
};

}  // namespace tolva
