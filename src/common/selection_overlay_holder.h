#pragma once

#include <memory>

#include "common/i_selection_overlay.h"

class QObject;

namespace tolva {

// The one selection overlay a capture flow (snip, copy text) has up. An
// overlay ends from inside its own callbacks, so one that goes is dismissed
// at once but released only after that call has returned, on a later turn of
// the event loop of `context`.
class SelectionOverlayHolder {
public:
    explicit SelectionOverlayHolder(QObject* context) : context_(context) {}
    // Dismisses an overlay still up.
    ~SelectionOverlayHolder();

    SelectionOverlayHolder(const SelectionOverlayHolder&) = delete;
    SelectionOverlayHolder& operator=(const SelectionOverlayHolder&) = delete;

    // Holds `overlay` (replacing none: release the previous one first).
    ISelectionOverlay* hold(std::unique_ptr<ISelectionOverlay> overlay);
    // Ends `overlay` if it is still the one held; an overlay that is no
    // longer held (a newer one replaced it) changes nothing and answers false.
    bool release(const ISelectionOverlay* overlay);
    // Ends the overlay held, if any.
    void releaseAny();

    bool isHolding() const { return overlay_ != nullptr; }

private:
    QObject* context_;
    std::unique_ptr<ISelectionOverlay> overlay_;
};

}  // namespace tolva
