#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QString>

#include "core/rect.h"

namespace tolva {

struct CaptureRegion;
struct CapturePreset;
struct DisplayGeometry;

// The snip flow as the shell drives it: freeze the displays, let the user
// choose a region, and pin it.
class ISnipCoordinator {
public:
    enum class Mode { snip, live, scrolling };

    virtual ~ISnipCoordinator() = default;

    // While a snip is capturing this cancels it instead (a pending countdown
    // is cut short and the snip starts at once).
    virtual void begin(Mode mode) = 0;
    virtual void beginDelayed(double seconds) = 0;
    virtual void capture(const CaptureRegion& region) = 0;
    virtual void repeatLastSnip() = 0;
    // Aborts any snip without calling a callback.
    virtual void cancel() = 0;
    // None when there is no last region; else the preset that was appended.
    virtual std::optional<CapturePreset> saveLastSnipAsPreset(const QString& name) = 0;
    virtual bool isCapturing() const = 0;

    std::function<void()> onPermissionRequired;
    std::function<void(const QString& message)> onError;
    std::function<void(const QImage& image, const Rect& selection, const DisplayGeometry& display)>
        onScrollingSelection;
};

}  // namespace tolva
