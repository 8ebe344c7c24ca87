#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "common/i_float_controller.h"
#include "common/live_pin_source.h"
#include "core/display_geometry.h"
#include "pins/i_floating_pin.h"
#include "pins/i_pin_registry.h"
#include "pins/pin_services.h"

namespace tolva {

// Everything a new pin is made from.
struct PinSetup {
    QImage image;
    // The captured region in screen space; under 1 pt on a side when the
    // image has none (a pinned file).
    Rect selection;
    DisplayGeometry display;
    // The frames of the pins already open, oldest first.
    std::vector<Rect> existingFrames;
    std::optional<LivePinSource> liveSource;
    // Given to live pins only.
    IScreenCaptureService* capture = nullptr;
    double liveInterval = 1.0;
};

// The registry of the open pins and the only way the rest of the program
// deals with them: it creates every pin, keeps them in the order they were
// presented, knows which one has the focus, closes them (asking before
// unsaved annotations are lost), keeps them on the screens and tells its
// delegate after every change of the pin set or of a pin's click-through or
// annotation state. Main thread only.
class FloatController final : public QObject, public IFloatController, public IPinRegistry {
    Q_OBJECT
public:
    using PinFactory = std::function<std::unique_ptr<IFloatingPin>(const PinSetup&, PinServices&, IPinRegistry&)>;

    // `makePin` builds the pins; real floating pins when it is empty.
    explicit FloatController(PinServices services, PinFactory makePin = {}, QObject* parent = nullptr);
    ~FloatController() override;

    // IFloatController
    void setDelegate(IFloatControllerDelegate* delegate) override { delegate_ = delegate; }
    std::vector<IPinState*> pins() const override;
    IPinState* focusedPin() const override { return focusedFloatingPin(); }
    void present(const QImage& image, const Rect& selection, const DisplayGeometry& display,
                 const LivePinSource* liveSource) override;
    void requestClose(IPinState* pin) override;
    void closeAll() override;
    void toggleClickThroughForFocused() override;
    void toggleAnnotationForFocused() override;
    void makeAllInteractive() override;
    void gatherPins() override;
    std::vector<ComparisonItem> comparisonItems() const override;
    int saveAnnotatedPinsForUpdate() override;

    // IPinRegistry
    void requestClose(IFloatingPin* pin) override;
    void pinDidFocus(IFloatingPin* pin) override;
    void pinDidClose(IFloatingPin* pin) override;
    void pinStateDidChange(IFloatingPin* pin) override;
    void pinWindowDestroyed(IFloatingPin* pin, std::unique_ptr<X11WindowDestroyWatch> watch) override;

    // The displays changed: every pin is pulled back onto the screens (later,
    // while a mouse button is held).
    void screenParametersDidChange();

    std::vector<IFloatingPin*> floatingPins() const;
    IFloatingPin* focusedFloatingPin() const;
    bool hasUnsavedAnnotations() const;
    bool hasAnnotatingPin() const;
    bool isConfirmingClose() const { return isConfirmingClose_; }

    static QString discardInformativeText(int count);

private:
    struct Entry {
        std::unique_ptr<IFloatingPin> pin;
        std::uint64_t serial;
    };

    void notify();
    bool isListed(const IFloatingPin* pin) const;
    std::optional<std::uint64_t> serialOf(const IFloatingPin* pin) const;
    IFloatingPin* listedPin(std::uint64_t serial) const;
    IFloatingPin* asListed(IPinState* pin) const;
    void confirmDiscard(int count, IFloatingPin* anchor, std::function<void()> completion);
    bool confirmationIsOn() const;

    PinServices services_;
    PinFactory makePin_;
    IFloatControllerDelegate* delegate_ = nullptr;
    std::vector<Entry> pins_;
    // Closed pins, freed on the next turn of the event loop: a pin reports
    // its closing from inside its own close().
    std::vector<std::unique_ptr<IFloatingPin>> closed_;
    // The watches of windows destroyed by another program, for the rest of
    // the run: the toolkit's requests on such a window fail, and a dead
    // window's failures reach the toolkit whenever the server answers.
    std::vector<std::unique_ptr<X11WindowDestroyWatch>> lostWindows_;
    IFloatingPin* focused_ = nullptr;
    IFloatingPin* mostRecent_ = nullptr;
    bool isConfirmingClose_ = false;
    std::uint64_t nextSerial_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
