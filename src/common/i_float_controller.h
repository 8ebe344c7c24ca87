#pragma once

#include <functional>
#include <vector>

#include <QImage>

#include "core/rect.h"

namespace tolva {

struct DisplayGeometry;
struct LivePinSource;
class IPinState;
class IFloatController;

class IFloatControllerDelegate {
public:
    virtual ~IFloatControllerDelegate() = default;
    // After every change of the set of pins or of a pin's click-through or
    // annotation state.
    virtual void floatControllerDidChangePins(IFloatController& controller) = 0;
};

// One side of the pin comparison: a pin's image with its annotations drawn in.
struct ComparisonItem {
    QImage image;
    QString title;
};

// The registry of open pins.
class IFloatController {
public:
    virtual ~IFloatController() = default;

    virtual void setDelegate(IFloatControllerDelegate* delegate) = 0;
    // The open pins in presentation order.
    virtual std::vector<IPinState*> pins() const = 0;
    virtual IPinState* focusedPin() const = 0;

    // Opens a new pin from the image placed from `selection` on `display`;
    // `liveSource` may be null.
    virtual void present(const QImage& image, const Rect& selection, const DisplayGeometry& display,
                         const LivePinSource* liveSource) = 0;
    virtual void requestClose(IPinState* pin) = 0;
    virtual void closeAll() = 0;
    virtual void toggleClickThroughForFocused() = 0;
    virtual void toggleAnnotationForFocused() = 0;
    virtual void makeAllInteractive() = 0;
    virtual void gatherPins() = 0;
    // The two most recently presented pins, newest first.
    virtual std::vector<ComparisonItem> comparisonItems() const = 0;
    // Writes every pin with unsaved annotations to a new recovery folder and
    // returns how many were written.
    virtual int saveAnnotatedPinsForUpdate() = 0;

    // Places on the screens (model space) that a pin placed in the top-right
    // corner keeps clear of, asked at each new pin: the tray icon, where the
    // tray host reserves no room for itself in the work area. May be unset.
    std::function<std::vector<Rect>()> reservedAreas;
    // Told how many pins went to the recovery folder while the program runs
    // (a pin whose window another program destroyed). May be unset.
    std::function<void(int count)> annotationsRecovered;
};

}  // namespace tolva
