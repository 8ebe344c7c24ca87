#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "common/display_snapshot.h"
#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// One presentation of the region picker over the snapshots of one capture
// pass, as the capture flows (snip, copy text) drive it. It reports at most
// one outcome, after it is gone; dismiss() removes it without reporting.
class ISelectionOverlay {
public:
    using Factory = std::function<std::unique_ptr<ISelectionOverlay>(std::vector<DisplaySnapshot> snapshots,
                                                                     bool allowsWindowClick)>;

    virtual ~ISelectionOverlay() = default;

    virtual void present() = 0;
    virtual void dismiss() = 0;

    std::function<void(const Rect& selection, const DisplayGeometry& display)> onSelect;
    std::function<void(const Point& point, const DisplayGeometry& display)> onClick;
    std::function<void()> onCancel;
    // The overlay could not take the keyboard (another program holds it) and
    // gave up: it is gone, and the message says why.
    std::function<void(const QString& message)> onFail;
};

}  // namespace tolva
