#pragma once

#include <optional>

#include <QImage>

#include "common/i_pin_state.h"
#include "core/rect.h"
#include "pins/annotated_pin_recovery.h"

namespace tolva {

class FloatingSnipPanel;

// What the pin registry needs of one pin.
class IFloatingPin : public IPinState {
public:
    // Monotonic seconds at creation; orders the pins by age.
    virtual double presentedAt() const = 0;
    virtual bool isLive() const = 0;
    // The pin's window; the anchor of its sheets.
    virtual FloatingSnipPanel* panel() const = 0;
    // The window frame in screen space.
    virtual Rect frame() const = 0;
    // The pin's window has the keyboard focus.
    virtual bool isKeyWindow() const = 0;

    // Closes the pin for good; safe to call again.
    virtual void close() = 0;
    virtual void setClickThrough(bool on) = 0;
    // `activate` brings the pin forward for drawing when turning on.
    virtual void setAnnotationMode(bool on, bool activate) = 0;
    // Brings the window forward with the keyboard focus.
    virtual void bringForward() = 0;

    // Moves the window wholly onto the screen it overlaps most.
    virtual void moveFullyOnscreen() = 0;
    // Pulls back a window that is mostly off every screen; tries again
    // shortly while a mouse button is held.
    virtual void rescueIfOffscreen() = 0;

    // The image with its current annotations drawn in; none when that image
    // cannot be made.
    virtual std::optional<QImage> flattenedImage() const = 0;
    // The image, its current annotations and the size it shows at, for the
    // recovery folder.
    virtual RecoveryItem recoveryItem() const = 0;
};

}  // namespace tolva
