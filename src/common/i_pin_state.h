#pragma once

namespace tolva {

// What the shell reads of one open pin.
class IPinState {
public:
    virtual ~IPinState() = default;

    virtual bool isClosed() const = 0;
    virtual bool isAnnotating() const = 0;
    // True while the pin lets clicks through to the window below.
    virtual bool clickThroughLocked() const = 0;
    // The current annotations differ from those last saved or copied.
    virtual bool hasUnsavedAnnotations() const = 0;
    // Ends an open text-note edit (a non-empty text becomes a note).
    virtual void commitTextEditing() = 0;
    virtual void updateToolbarDocumentState() = 0;
};

}  // namespace tolva
