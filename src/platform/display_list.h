#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>

#include "core/display_geometry.h"
#include "platform/screen_space.h"

namespace tolva {

// The displays as the windowing system describes them now, in model space.
class IDisplayList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // In the windowing system's own order.
    virtual std::vector<DisplayGeometry> displays() const = 0;

    // Where the displays are, without what their work areas need (finding
    // those asks the display server about every window): for callers that
    // must be quick and need no more.
    virtual std::vector<Rect> frames() const {
        std::vector<Rect> out;
        for (const DisplayGeometry& d : displays()) out.push_back(d.frame);
        return out;
    }

    // The conversion between desktop pixels and model space that goes with
    // these displays.
    virtual ScreenSpace screenSpace() const = 0;

    // The first display with that id, if any.
    std::optional<DisplayGeometry> display(std::uint32_t id) const {
        for (const DisplayGeometry& d : displays())
            if (d.id == id) return d;
        return std::nullopt;
    }

signals:
    // A display was added or removed, or one moved, resized or changed scale.
    void changed();
};

}  // namespace tolva
