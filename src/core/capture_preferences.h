#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/capture_preset.h"
#include "core/capture_region.h"

namespace tolva {

// Snips, live pins and the copied-text preview.
struct CapturePreferences {
    bool playShutterSound = true;
    bool copyToClipboardWhenSaving = false;
    bool includeCursor = false;
    // 0 keeps the preview until the user dismisses it.
    std::int64_t ocrPreviewAutoDismissSeconds = 0;
    // As chosen; readers use resolvedLivePinRefreshSeconds().
    double livePinRefreshSeconds = 1.0;
    // In the order of saving.
    std::vector<CapturePreset> presets;
    std::optional<CaptureRegion> lastRegion;

    // The interval actually used: the nearest of 0.5, 1, 2 and 5 seconds; a
    // tie gives the smaller one, and not-a-number gives 0.5.
    double resolvedLivePinRefreshSeconds() const;

    // Every key optional (absent or null keeps the default); a value of the
    // wrong type fails the whole object. "lastRegion" is left out when absent.
    nlohmann::ordered_json toJson() const;
    static std::optional<CapturePreferences> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const CapturePreferences&, const CapturePreferences&) = default;
};

}  // namespace tolva
