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
