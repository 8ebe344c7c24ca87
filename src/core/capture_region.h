#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/rect.h"

namespace tolva {

// A place on the screen that can be captured again without the selection
// overlay.
struct CaptureRegion {
    // The platform's identifier of the display the region was selected on.
    std::uint32_t displayID = 0;
    // In global screen points, origin bottom-left of the primary display.
    Rect selection;

    // JSON: {"displayID":…,"selection":[[x,y],[w,h]]}; both keys required.
    nlohmann::ordered_json toJson() const;
    static std::optional<CaptureRegion> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const CaptureRegion&, const CaptureRegion&) = default;
};

}  // namespace tolva
